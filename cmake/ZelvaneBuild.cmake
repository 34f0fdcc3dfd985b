# Compiler settings and the helpers every area's CMakeLists.txt uses.

find_program(ZV_CCACHE ccache)
if(ZV_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${ZV_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ZV_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The code-page and string code compares char16_t against literals on purpose.
    add_compile_options(-Wno-missing-field-initializers)
endif()

if(ZV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(ZV_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZV_FUZZ needs clang (configure with CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Adds each direct subfolder of DIR that carries a CMakeLists.txt.
function(zv_add_subdirectories dir)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
            add_subdirectory(${dir}/${child})
        endif()
    endforeach()
endfunction()

# zv_add_library(<name> [SOURCES ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per area; its folder's parent is on the include path so that
# headers are included as "<area>/<Header>.h". Without SOURCES every .cpp under the
# folder is compiled, so adding a file never touches this list.
function(zv_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    if(NOT ARG_SOURCES)
        # A new area starts with headers only; a static library still needs one object.
        file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp "")
        set(ARG_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    target_include_directories(${name} PUBLIC ${parent})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# zv_add_test(<name> [QT_APPLICATION] [SOURCES ...] LIBS ...)
# A GoogleTest program registered with CTest (every .cpp of the folder without SOURCES).
# tests/TestEnvironment.cpp makes it run windowless, with ZV_TEST_TMP naming a scratch
# folder of its own and the project's sanitizer settings; QT_APPLICATION adds the one
# QApplication that window tests need.
function(zv_add_test name)
    cmake_parse_arguments(ARG "QT_APPLICATION" "" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    if(NOT ARG_SOURCES)
        return()
    endif()
    if(ARG_QT_APPLICATION)
        list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/QtTestEnvironment.cpp)
        list(APPEND ARG_LIBS Qt6::Widgets)
    endif()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/TestEnvironment.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        ZV_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
        ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZV_TEST_NAME="${name}"
        ZV_TEST_TMP_DEFAULT="${CMAKE_BINARY_DIR}/test-tmp/${name}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()
