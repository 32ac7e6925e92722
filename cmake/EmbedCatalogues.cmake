# cmake -DOUTPUT=file.cpp -DCATALOGUES="en|/path/en.mo|fr|/path/fr.mo" -P EmbedCatalogues.cmake
#
# Writes the compiled catalogues (msgfmt's .mo files) into a C++ source as byte arrays, with
# CompiledCatalogue(code) returning the one of a language code, so that the programs carry them
# and need nothing installed beside them.
string(REPLACE "|" ";" CATALOGUES "${CATALOGUES}")
set(arrays "")
set(cases "")
list(LENGTH CATALOGUES length)
math(EXPR last "${length} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET CATALOGUES ${i} code)
  list(GET CATALOGUES ${j} mo)
  file(READ "${mo}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('[^']*',){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "constexpr char k_${code}[${size}] = {\n    ${bytes}\n};\n")
  string(APPEND cases "    if (code == \"${code}\") return {k_${code}, sizeof k_${code}};\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from po/*.po by cmake/EmbedCatalogues.cmake: do not edit.
#include <string_view>

namespace vorel::language::detail {

namespace {
${arrays}}  // namespace

std::string_view CompiledCatalogue(std::string_view code) {
${cases}    return {};
}

}  // namespace vorel::language::detail
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
