/*
 * Shows the key help as two pages of text, waiting for a key after each, and then returns to the
 * graphics screen. The text lives in two arrays, one for each page, so a line can be added or
 * moved without touching the function that prints them.
 */
#include "ui/help.h"

#include "kob_version.h"
#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "render/screen.h"

namespace {

// Each string carries its own line break, as the printing loop adds none. KOB_VERSION has to be a
// string literal, because it is joined to its neighbours at compile time.
const char* const kFirstPart[] = {
    "===---KOB v" KOB_VERSION " Help Screen---===\n\n",
    "? = Help Screen (you are looking at it)\n",
    "Arrow keys on keypad = up,down,left,right\n",
    "- on keypad = Move dot away from you\n",
    "+ on keypad = Move dot toward you\n",
    "f = File menu (load,save,quit,new,dos shell)\n",
    "o = Option menu (toggle visible numbers,dots,polygon highlighting,mouse)\n",
    "n = Select next dot\n",
    "p = Select Previous dot (last dot if < 0)\n",
    "c = Create a new dot\n",
    "e = Erase current dot (if any left)\n",
    "N = Select next polygon\n",
    "P = Select Previous polygon\n",
    "C = Create new prolygon\n",
    "U = Undo current polygon\n",
    "R = Revise current polygon's color\n",
    "S = Scale object\n",
    "\n Hit a key for more\n\n",
};

const char* const kSecondPart[] = {
    "x = Toggle x-axis rotation ON\n",
    "y = Toggle y-axis rotation ON\n",
    "z = Toggle z-axis rotation ON\n",
    "a = Toggle all 3 axis rotation ON\n",
    "X = Toggle x-axis rotation OFF\n",
    "Y = Toggle y-axis rotation OFF\n",
    "Z = Toggle z-axis rotation OFF\n",
    "A = Toggle all 3 axis rotation OFF\n",
    "r = Reset rotation toggles and rotation angles\n",
    "m = Change viewing mode (dots,wireframes,polygons)\n",
    "v = Camera View change menu\n",
    "< = Push object into the screen (make it smaller)\n",
    "> = Push object closer to yourself (make it bigger\n",
    ". = Push object to default distance from screen\n",
    "\n Hit a key to return to editor",
};

}  // namespace

void ShowHelpScreen() {
  x_text_mode();
  // Printing through "%s" keeps a percent sign in the help text from being read as a format.
  for (const char* line : kFirstPart) cprintf("%s", line);
  getch();
  for (const char* line : kSecondPart) cprintf("%s", line);
  getch();
  EnterGraphicsScreen();
}
