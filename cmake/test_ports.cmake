# CTest runs several test programs side by side, and their services all want
# ports of 9588–9999. Each test program gets a slice of that range of its own
# through QLWS_TEST_PORT_SLICE=INDEX/COUNT; tests/support/service_ports.hpp
# takes its ports, and the sites' ports of the Apps it makes, only from there.
#
# The console program gets the lowest slice: its tests start the real program,
# which gives a new site the lowest free port of the range, as it does for users.
set(port_programs ${qlws_test_programs})
if("console" IN_LIST port_programs)
  list(REMOVE_ITEM port_programs console)
  list(PREPEND port_programs console)
endif()
list(LENGTH port_programs port_slice_count)
set(port_slice 0)
foreach(program IN LISTS port_programs)
  set_property(TEST ${program} APPEND PROPERTY ENVIRONMENT "QLWS_TEST_PORT_SLICE=${port_slice}/${port_slice_count}")
  math(EXPR port_slice "${port_slice} + 1")
endforeach()
