#pragma once
// O material da chave dos arquivos de projeto: a configuração "Projeto/materialChave"
// (64 dígitos hexadecimais; vale também o arquivo de configurações do sistema), com
// o valor embutido do programa como padrão, o mesmo com que todo arquivo até aqui
// foi gravado. É só lido: nunca gravado, mostrado nem registrado.
// Thread: a da interface, como todo acesso às configurações.

// Preenche os 32 bytes; false (material zerado) quando o valor configurado não tem
// exatamente 64 dígitos hexadecimais: outro valor seria outra chave.
bool lerMaterialChaveProjeto(unsigned char (&material)[32]);
