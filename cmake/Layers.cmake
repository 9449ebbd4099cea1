# The layers the linker holds apart, held apart at compile time too. All headers share one
# include root, so without this a header from a layer above, or beside, would compile
# wherever it is included and fail, if at all, only when a call of it is linked.
#
# avelin_layer(TARGET USES folder... [LIBRARIES external...] [REFUSES header...])
# compiles TARGET's sources once more against a view of the source tree that holds its own
# folder and the folders it USES, each without its subfolders, which are layers of their
# own: an include of any other folder is not found there, and the build stops. Each REFUSES
# header is a test that such an include indeed does not compile in the view.
function(avelin_layer target)
    cmake_parse_arguments(ARG "" "" "USES;LIBRARIES;REFUSES" ${ARGN})
    file(RELATIVE_PATH own ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(view ${CMAKE_BINARY_DIR}/layers/${target})
    file(REMOVE_RECURSE ${view})
    foreach(folder ${own} ${ARG_USES})
        file(MAKE_DIRECTORY ${view}/${folder})
        file(GLOB headers CONFIGURE_DEPENDS LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/${folder}/*.h)
        foreach(header ${headers})
            get_filename_component(name ${header} NAME)
            file(CREATE_LINK ${header} ${view}/${folder}/${name} SYMBOLIC)
        endforeach()
    endforeach()

    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    add_library(${target}_layer OBJECT ${sources})
    target_include_directories(${target}_layer PRIVATE ${view})
    target_link_libraries(${target}_layer PRIVATE Qt6::Core ${ARG_LIBRARIES})
    # The target's own definitions, without which its sources may not compile at all.
    target_compile_definitions(${target}_layer PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    # Only the includes matter: no moc, no optimizer.
    set_target_properties(${target}_layer PROPERTIES AUTOMOC OFF)
    target_compile_options(${target}_layer PRIVATE -O0 -g0)

    if(BUILD_TESTING)
        foreach(header ${ARG_REFUSES})
            if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
                message(FATAL_ERROR "${target} refuses ${header}, which is no header of the project")
            endif()
            string(MAKE_C_IDENTIFIER ${header} probe)
            set(source ${CMAKE_CURRENT_BINARY_DIR}/refuses_${probe}.cpp)
            file(WRITE ${source} "#include \"${header}\"\n")
            add_test(NAME layer_${target}_refuses_${probe}
                     COMMAND ${CMAKE_CXX_COMPILER} -fsyntax-only -I${view} ${source})
            # Not found in the view; any other failure would prove nothing.
            set_tests_properties(layer_${target}_refuses_${probe} PROPERTIES
                LABELS layers PASS_REGULAR_EXPRESSION "${header}'?(: No such file| file not found)")
        endforeach()
    endif()
endfunction()
