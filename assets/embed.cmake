# Turns one binary asset into a C++ source holding its bytes: cmake -DINPUT= -DOUTPUT= -DSYMBOL= -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${SYMBOL}'s asset file by the build; do not edit.\n"
  "#include \"assets/embedded.h\"\n"
  "extern const unsigned char ${SYMBOL}[${size}] = {\n${bytes}\n};\n"
  "extern const unsigned long ${SYMBOL}Size = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
