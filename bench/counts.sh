# count NAME VALUE: VALUE, read in base 10 (010 is 10, not octal 8, when the scripts do
# arithmetic on it), when it is a whole number of at least 1; otherwise the script stops
# with a line naming the argument, so that no figure is printed from no runs or no time.
# Sourced by the benchmark scripts that take runs or seconds.
count() {
  case $2 in
    '' | *[!0-9]* | 0 | 00*) echo "$(basename "$0"): $1 must be a whole number of at least 1, not '$2'" >&2; exit 2 ;;
  esac
  echo $((10#$2))
}
