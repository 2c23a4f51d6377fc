# cmake -D INPUT=<xib> -D OUTPUT=<xib> -P headless-xib.cmake
#
# Writes the copy of an Interface Builder document that GNUstep's XML loader can load in a
# headless process, which the tests and benchmarks set beside the compiled nib: the
# document as written, less the label of the application placeholder. GNUstep's loader knows
# that placeholder by its label "Application" and fetches the running application for it,
# starting one, with a display, where there is none, as in a headless host. Unlabelled, it
# is still the third placeholder (GNUstep counts the first three objects as placeholders),
# and nothing in the nib is connected to it. macOS compiles the document with ibtool.
file(READ ${INPUT} document)
string(REPLACE " userLabel=\"Application\"" "" document "${document}")
file(WRITE ${OUTPUT} "${document}")
