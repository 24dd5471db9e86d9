# How the program's targets are made. Every library, program, test and
# benchmark is created through the functions below, so that an option that
# every target needs is set once, in bv_target_defaults.

# Options every target of the project gets. The mark lets bv_check_defaults
# find a target made without them.
function(bv_target_defaults target)
  set_property(TARGET ${target} PROPERTY BV_DEFAULTS ON)
endfunction()

# Refuses to configure when a target that compiles (a program, a library, a
# module) under dir has not had bv_target_defaults; the interface targets
# that only gather others compile nothing.
function(bv_check_defaults dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
      get_target_property(marked ${target} BV_DEFAULTS)
      if(NOT marked)
        message(FATAL_ERROR "${target} (${dir}) is made without bv_target_defaults")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    bv_check_defaults(${sub})
  endforeach()
endfunction()

# A layer of the program: a static library over some folders of a source
# root, whose include lines name the folder ("records/partner.h"). Its
# include path holds its own folders and, through the layers it links,
# theirs; nothing else. A file that includes a folder its layer may not use
# therefore fails to compile. Each layer sees its folders through links in
# the build folder (layers/<name>/<folder>).
#   bv_add_layer(<name> FOLDERS <folder>... SOURCES <file>...
#                [ROOT <dir>] [USES <target>...] [PRIVATE <target>...])
# ROOT (the folder that holds FOLDERS) defaults to the calling folder;
# USES are linked publicly (the layer's headers name them), PRIVATE only by
# its sources.
function(bv_add_layer name)
  cmake_parse_arguments(L "" "ROOT" "FOLDERS;SOURCES;USES;PRIVATE" ${ARGN})
  if(NOT L_ROOT)
    set(L_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view})
  foreach(folder IN LISTS L_FOLDERS)
    file(REMOVE ${view}/${folder})
    file(CREATE_LINK ${L_ROOT}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${view})
  target_link_libraries(${name} PUBLIC ${L_USES} PRIVATE ${L_PRIVATE})
  bv_target_defaults(${name})
endfunction()

# A program of the project (the application, a tool, a benchmark).
#   bv_add_program(<name> SOURCES <file>... [LIBS <target>...])
function(bv_add_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  bv_target_defaults(${name})
endfunction()
