# Funções comuns: uma biblioteca estática por pasta de subsistema, um executável
# Qt Test por área de teste.

function(corvandale_avisos alvo)
  target_compile_options(${alvo} PRIVATE -Wall -Wextra -Wpedantic)
  if(CORVANDALE_WERROR)
    target_compile_options(${alvo} PRIVATE -Werror)
  endif()
endfunction()

# Q_ASSERT ligado mesmo com QT_NO_DEBUG (bibliotecas e testes), quando pedido.
function(corvandale_checagens alvo)
  if(CORVANDALE_CHECAR_THREADS)
    target_compile_definitions(${alvo} PRIVATE QT_FORCE_ASSERTS)
  endif()
endfunction()

# corvandale_biblioteca(<alvo> LIBS <dependências públicas...>)
# Compila todos os .cpp da pasta corrente; os cabeçalhos são achados a partir de src/.
function(corvandale_biblioteca alvo)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB fontes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT fontes)
    # Pasta ainda sem código: alvo só de interface, para que quem depende dele compile.
    add_library(${alvo} INTERFACE)
    target_include_directories(${alvo} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${alvo} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${alvo} STATIC ${fontes})
  target_include_directories(${alvo} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${alvo} PUBLIC ${ARG_LIBS})
  corvandale_avisos(${alvo})
  corvandale_checagens(${alvo})
endfunction()

# corvandale_teste(<nome> FONTES <arquivos...> LIBS <bibliotecas...> [TIMEOUT s] [SERIAL] [JACK])
# JACK (implícito quando o teste liga a libjack): o teste usa o servidor JACK dos
# testes e roda sozinho; sem tempo real, um cliente atrasado pela carga de outros
# testes faz o servidor pular ciclos e estragaria gravações comparadas amostra a amostra.
function(corvandale_teste nome)
  cmake_parse_arguments(ARG "SERIAL;JACK" "TIMEOUT" "FONTES;LIBS" ${ARGN})
  add_executable(${nome} ${ARG_FONTES})
  target_link_libraries(${nome} PRIVATE Qt6::Test ${ARG_LIBS})
  target_include_directories(${nome} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  corvandale_avisos(${nome})
  corvandale_checagens(${nome})
  # Cada teste com pastas de configuração e cache só suas (scripts/isolar-teste.sh).
  add_test(NAME ${nome} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/isolar-teste.sh $<TARGET_FILE:${nome}>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${nome} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_SERIAL OR ARG_JACK OR "PkgConfig::JACK" IN_LIST ARG_LIBS)
    set_tests_properties(${nome} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# corvandale_bench(<nome> FONTES <arquivos...> LIBS <bibliotecas...>)
function(corvandale_bench nome)
  cmake_parse_arguments(ARG "" "" "FONTES;LIBS" ${ARGN})
  add_executable(${nome} ${ARG_FONTES})
  target_link_libraries(${nome} PRIVATE ${ARG_LIBS})
  corvandale_avisos(${nome})
endfunction()
