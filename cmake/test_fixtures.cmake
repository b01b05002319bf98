# Services that a test area needs running while its tests run, as CTest
# fixtures: a set-up test starts them before the first test that requires
# them and a clean-up test stops them after the last.
#
# The HTTPS client tests (areas "https", "update" and, on Windows, "window")
# talk to local TLS servers made by tests/fixtures/tls_server.py. It writes
# its test CA, certificates and the servers' ports into the build tree; the
# tests find them through QLWS_TLS_FIXTURE_DIR (under Wine, the same directory
# through drive Z:). Every environment here is appended to: each test also
# gets its port slice (test_ports.cmake) and, under Wine, its display.
if(TEST https)
  set(tls_dir "${CMAKE_BINARY_DIR}/tls-fixture")
  set(tls_script "${CMAKE_SOURCE_DIR}/tests/fixtures/tls_server.py")
  add_test(NAME tls_server_start COMMAND "${Python3_EXECUTABLE}" "${tls_script}" start "${tls_dir}")
  add_test(NAME tls_server_stop COMMAND "${Python3_EXECUTABLE}" "${tls_script}" stop "${tls_dir}")
  set_tests_properties(tls_server_start PROPERTIES FIXTURES_SETUP tls_server TIMEOUT 60)
  set_tests_properties(tls_server_stop PROPERTIES FIXTURES_CLEANUP tls_server TIMEOUT 60)
  foreach(area IN ITEMS https update window)
    if(TEST ${area})
      set_tests_properties(${area} PROPERTIES FIXTURES_REQUIRED tls_server)
      set_property(TEST ${area} APPEND PROPERTY ENVIRONMENT "QLWS_TLS_FIXTURE_DIR=${tls_dir}")
    endif()
  endforeach()
endif()

# On Windows the self-update tests (areas "update" and "window") check the signatures of a
# small program (tests/fixtures/update_probe.c, with the version record 1.9.1
# of update_probe.rc) signed with test certificates by osslsigncode
# (tests/fixtures/code_signing.py); the test root is added to the Wine
# prefix's ROOT store while they run.
if(WIN32 AND TEST update)
  add_executable(update_probe "${CMAKE_SOURCE_DIR}/tests/fixtures/update_probe.c"
    "${CMAKE_SOURCE_DIR}/tests/fixtures/update_probe.rc")
  target_link_options(update_probe PRIVATE -municode -mwindows -static)
  add_dependencies(test_update update_probe)
  set(signing_dir "${CMAKE_BINARY_DIR}/code-signing")

  # The window program updating itself end to end (area "window"): two test
  # builds of its entry, at 1.9.0 and 1.9.1, whose manifest is a file of the
  # local HTTPS servers (tests/programs/update_test_build.cpp), signed by the
  # test publisher like the probe. The program itself is not changed by them.
  set(update_manifest_name "window-update.json")
  set(update_builds "")
  foreach(version IN ITEMS 1.9.0 1.9.1)
    string(REPLACE "." "_" tag "${version}")
    string(REPLACE "." "," numbers "${version}")
    set(build qlws_window_test_${tag})
    add_executable(${build} WIN32 "${CMAKE_SOURCE_DIR}/src/main/win32/main.cpp"
      "${CMAKE_SOURCE_DIR}/tests/programs/update_test_build.cpp" "${CMAKE_SOURCE_DIR}/resources/program.rc")
    target_link_libraries(${build} PRIVATE qlws_window)
    target_link_options(${build} PRIVATE -municode)
    # The version record (resources/program.rc) says the build's version too:
    # the update takes only a newer one.
    target_compile_definitions(${build} PRIVATE
      QLWS_TEST_VERSION="${version}"
      QLWS_RC_VERSION=${numbers},0
      QLWS_RC_VERSION_TEXT=${version}
      QLWS_TEST_TLS_PORTS="${tls_dir}/ports"
      QLWS_TEST_MANIFEST_NAME="${update_manifest_name}")
    list(APPEND update_builds "window-${version}.exe=$<TARGET_FILE:${build}>")
    if(TEST window)
      add_dependencies(test_window ${build})
    endif()
  endforeach()

  # The crash keep-alive end to end (area "window"): a build of the same entry
  # at the program's version, whose manifest on the local HTTPS servers says
  # it is up to date and whose watchdog restarts it within a second
  # (QLWS_TEST_SHORT_KEEP_ALIVE in tests/programs/update_test_build.cpp).
  if(TEST window)
    set(keep_alive_manifest_name "keep-alive-update.json")
    add_executable(qlws_window_test_keep_alive WIN32 "${CMAKE_SOURCE_DIR}/src/main/win32/main.cpp"
      "${CMAKE_SOURCE_DIR}/tests/programs/update_test_build.cpp" "${CMAKE_SOURCE_DIR}/resources/program.rc")
    target_link_libraries(qlws_window_test_keep_alive PRIVATE qlws_window)
    target_link_options(qlws_window_test_keep_alive PRIVATE -municode)
    target_compile_definitions(qlws_window_test_keep_alive PRIVATE
      QLWS_TEST_VERSION="1.9.0"
      QLWS_TEST_TLS_PORTS="${tls_dir}/ports"
      QLWS_TEST_MANIFEST_NAME="${keep_alive_manifest_name}"
      QLWS_TEST_SHORT_KEEP_ALIVE)
    add_dependencies(test_window qlws_window_test_keep_alive)
    target_compile_definitions(test_window PRIVATE
      QLWS_KEEP_ALIVE_BUILD_PATH="$<TARGET_FILE:qlws_window_test_keep_alive>"
      QLWS_KEEP_ALIVE_MANIFEST_NAME="${keep_alive_manifest_name}")
  endif()

  add_test(NAME code_signing_make
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/tests/fixtures/code_signing.py"
            make "${signing_dir}" "$<TARGET_FILE:update_probe>" ${update_builds})
  set_tests_properties(code_signing_make PROPERTIES FIXTURES_SETUP code_signing TIMEOUT 120)
  # The areas that add the test roots to the prefix's ROOT store and take
  # them out again at their end never run at once: a root taken out by one
  # would be missing for a program another one starts.
  set(root_store_areas https update)
  if(TEST window)
    list(APPEND root_store_areas window)
    target_sources(test_window PRIVATE "${CMAKE_SOURCE_DIR}/tests/update/trusted_roots.cpp")
    target_compile_definitions(test_window PRIVATE QLWS_TEST_MANIFEST_NAME="${update_manifest_name}")
  endif()
  foreach(area IN LISTS root_store_areas)
    if(TEST ${area})
      set_tests_properties(${area} PROPERTIES RESOURCE_LOCK wine_root_store)
    endif()
  endforeach()
  foreach(area IN ITEMS update window)
    if(TEST ${area})
      set_property(TEST ${area} APPEND PROPERTY FIXTURES_REQUIRED code_signing)
      set_property(TEST ${area} APPEND PROPERTY ENVIRONMENT "QLWS_CODE_SIGNING_DIR=${signing_dir}")
    endif()
  endforeach()
endif()

# Under Wine every test program gets one virtual X display from Xvfb, found
# by cmake/wine-run through QLWS_DISPLAY_FILE. The window tests need it to
# create real windows; the others get it too, because the first Wine process
# of a run starts Wine's desktop process, and that keeps the display (or the
# lack of one) it was started with for every process after it.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(xvfb_dir "${CMAKE_BINARY_DIR}/xvfb-fixture")
  set(xvfb_script "${CMAKE_SOURCE_DIR}/tests/fixtures/xvfb_server.py")
  set(wine_prefix "${CMAKE_BINARY_DIR}/wineprefix")
  add_test(NAME xvfb_start COMMAND "${Python3_EXECUTABLE}" "${xvfb_script}" start "${xvfb_dir}" "${wine_prefix}")
  add_test(NAME xvfb_stop COMMAND "${Python3_EXECUTABLE}" "${xvfb_script}" stop "${xvfb_dir}" "${wine_prefix}")
  set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP xvfb TIMEOUT 60)
  set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb TIMEOUT 60)
  # The areas that start the window program (the real one or a test build of
  # the same entry) never run at once: the program's single-instance mutex has
  # one name for the whole Wine prefix, so a copy started by one area would
  # find another area's copy running, show the hand-over notice or, restarted
  # by its watchdog, end quietly.
  foreach(area IN ITEMS console update window)
    if(TEST ${area})
      set_property(TEST ${area} APPEND PROPERTY RESOURCE_LOCK window_program_mutex)
    endif()
  endforeach()
  get_property(all_tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS all_tests)
    if(t MATCHES "^xvfb_")
      continue()
    endif()
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED xvfb)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "QLWS_DISPLAY_FILE=${xvfb_dir}/display")
  endforeach()
endif()
