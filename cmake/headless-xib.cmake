# cmake -D INPUT=<xib> -D OUTPUT=<xib> -P headless-xib.cmake
#
# Writes the copy of an Interface Builder document that the bundle carries on Linux. It is
# the document as written, less the placeholder for the application object: GNUstep's
# loader takes that placeholder for the running application and, where there is none,
# starts one with a display, which a headless host has not got. Nothing in our nib is
# connected to it. macOS compiles the document itself with ibtool.
file(READ ${INPUT} document)
string(REGEX REPLACE "[ \t]*<customObject id=\"-3\"[^>]*/>\r?\n" "" document "${document}")
file(WRITE ${OUTPUT} "${document}")
