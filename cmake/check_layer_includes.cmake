# Fails when a file of a layer includes a header of the source tree that the layer may not
# use: a header of a higher layer, of a layer beside it, or of the tests. Run by the build
# before the layer's library is compiled:
#   cmake -DLAYER_LIST=<list file> -DSTAMP=<stamp file> -P check_layer_includes.cmake
# The list file sets KOB_LAYER (its name), KOB_LAYER_USES (the layers it may use), KOB_SOURCE_DIR,
# KOB_LAYER_FILES (its own sources and headers) and KOB_LAYER_OFFERS (every header it may include),
# all relative to the source root.
include(${LAYER_LIST})

set(broken "")
foreach(file IN LISTS KOB_LAYER_FILES)
  file(STRINGS ${KOB_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    # Only headers of this source tree are the layers' business; system and generated
    # headers are left to the compiler.
    if(NOT EXISTS ${KOB_SOURCE_DIR}/${header})
      continue()
    endif()
    list(FIND KOB_LAYER_OFFERS ${header} found)
    if(found EQUAL -1)
      string(APPEND broken "  ${KOB_SOURCE_DIR}/${file}: error: #include \"${header}\" runs against the layers\n")
    endif()
  endforeach()
endforeach()

if(broken)
  if(KOB_LAYER_USES)
    string(REPLACE ";" ", " uses "${KOB_LAYER_USES}")
  else()
    set(uses "no other layer")
  endif()
  # Indented lines are printed as they stand, one error per line.
  message(FATAL_ERROR "${broken}  ${KOB_LAYER} may include its own headers and those of ${uses} only.")
endif()
file(TOUCH ${STAMP})
