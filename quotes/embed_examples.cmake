# Writes a C++ source that holds the shipped example's configuration and
# quote file as byte arrays, so that `dictumix-quotes init` makes a set-up
# without any data file installed beside the program.
#
#   cmake -DCONFIG=examples/dictumix.cfg -DQUOTES=examples/quotes.txt -DOUTPUT=init_examples.cc -P embed_examples.cmake
function(byte_array variable file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Twelve bytes a line (CMake's expressions count no repeats).
  set(byte "'\\\\x[0-9a-f][0-9a-f]',")
  string(REGEX REPLACE "(${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte})"
         "\\1\n    " bytes "${bytes}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

byte_array(config_bytes "${CONFIG}")
byte_array(quote_bytes "${QUOTES}")
file(WRITE "${OUTPUT}.new"
"// Made by quotes/embed_examples.cmake from the shipped example; not to be edited.
#include \"quotes/init_examples.h\"

namespace dictumix::quotes {

namespace {

constexpr char kConfiguration[] = {
    ${config_bytes}'\\0'};
constexpr char kQuoteFile[] = {
    ${quote_bytes}'\\0'};

}  // namespace

std::string_view ExampleConfiguration() { return {kConfiguration, sizeof kConfiguration - 1}; }

std::string_view ExampleQuoteFile() { return {kQuoteFile, sizeof kQuoteFile - 1}; }

}  // namespace dictumix::quotes
")
# Only a changed source is rebuilt.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
