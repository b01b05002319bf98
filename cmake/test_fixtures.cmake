# Services that a test area needs running while its tests run, as CTest
# fixtures: a set-up test starts them before the first test that requires
# them and a clean-up test stops them after the last.
#
# The HTTPS client tests (areas "https" and "update") talk to local TLS servers made by
# tests/fixtures/tls_server.py. It writes its test CA, certificates and the
# servers' ports into the build tree; the tests find them through
# QLWS_TLS_FIXTURE_DIR (under Wine, the same directory through drive Z:).
if(TEST https)
  set(tls_dir "${CMAKE_BINARY_DIR}/tls-fixture")
  set(tls_script "${CMAKE_SOURCE_DIR}/tests/fixtures/tls_server.py")
  add_test(NAME tls_server_start COMMAND "${Python3_EXECUTABLE}" "${tls_script}" start "${tls_dir}")
  add_test(NAME tls_server_stop COMMAND "${Python3_EXECUTABLE}" "${tls_script}" stop "${tls_dir}")
  set_tests_properties(tls_server_start PROPERTIES FIXTURES_SETUP tls_server TIMEOUT 60)
  set_tests_properties(tls_server_stop PROPERTIES FIXTURES_CLEANUP tls_server TIMEOUT 60)
  foreach(area IN ITEMS https update)
    if(TEST ${area})
      set_tests_properties(${area} PROPERTIES
        FIXTURES_REQUIRED tls_server
        ENVIRONMENT "QLWS_TLS_FIXTURE_DIR=${tls_dir}")
    endif()
  endforeach()
endif()
