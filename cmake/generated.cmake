# Sources generated at build time by the scripts in tools/, from Debian's data
# files and from resources/. Each generator writes one .cpp into the build tree.
set(QLWS_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${QLWS_GENERATED_DIR}")
set(QLWS_GENERATED_SOURCES "")

# qlws_generate(OUTPUT SCRIPT INPUT...): runs tools/SCRIPT INPUT... OUTPUT
macro(qlws_generate output script)
  add_custom_command(
    OUTPUT "${QLWS_GENERATED_DIR}/${output}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/${script}" ${ARGN} "${QLWS_GENERATED_DIR}/${output}"
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/${script}" ${ARGN}
    COMMENT "Generating ${output}"
    VERBATIM)
  list(APPEND QLWS_GENERATED_SOURCES "${QLWS_GENERATED_DIR}/${output}")
endmacro()

# Full Unicode lower-case mapping (with Final_Sigma's Cased and Case_Ignorable).
qlws_generate(case_table.cpp gen_case_table.py
  /usr/share/unicode/UnicodeData.txt
  /usr/share/unicode/SpecialCasing.txt
  /usr/share/unicode/DerivedCoreProperties.txt)
