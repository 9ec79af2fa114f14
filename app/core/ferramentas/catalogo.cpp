// The catalogue's data and the routines that turn it into what a turn offers.

#include "core/ferramentas/catalogo.h"
#include "core/ferramentas/catalogo_pronto.h"

#include "core/base/json_fora.h"
#include "core/ferramentas/ferramentas.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/permissoes/comando_consulta.h"
#include "core/permissoes/modo_plano.h"
#include "core/texto/idioma.h"

#include <QRegularExpression>
#include <atomic>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The catalogue as the model reads it: order, descriptions and schemas are part of what
// the models were told, so they live as one text.
constexpr char16_t kCatalogo[] = uR"catalogo([
{
 "nome": "ler_arquivo",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Lê um arquivo do projeto e devolve o conteúdo. Além de texto e código, abre PDF, Word .docx, Excel .xlsx e PowerPoint .pptx no próprio aparelho, e IMAGEM (.png, .jpg, .jpeg, .webp, .gif, .bmp): a imagem chega para você olhar — print, tela de referência, sprite. Cada linha de texto vem com o número na frente (número, TAB, linha); o número NÃO faz parte do arquivo: nunca copie para trecho_antigo, trecho_novo nem conteudo. Arquivos longos são paginados por linhas para não estourar o contexto.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo."
   },
   "linha_inicial": {
    "type": "integer",
    "description": "Primeira linha a ler (opcional; começa em 1).",
    "minimum": 1
   },
   "quantidade_linhas": {
    "type": "integer",
    "description": "Quantidade de linhas (opcional; máximo 800).",
    "minimum": 1,
    "maximum": 800
   }
  },
  "required": [
   "caminho"
  ]
 }
},
{
 "nome": "escrever_arquivo",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Cria ou substitui um arquivo de texto do projeto.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo."
   },
   "conteudo": {
    "type": "string",
    "description": "Conteúdo completo do arquivo."
   }
  },
  "required": [
   "caminho",
   "conteudo"
  ]
 }
},
{
 "nome": "editar_arquivo",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Troca UM trecho exato de um arquivo por outro — use este em vez de reescrever o arquivo todo quando for mudar só uma parte. O trecho precisa ser único no arquivo: se aparecer mais de uma vez, mande mais linhas em volta — ou, se a ideia é trocar TODAS (renomear um nome no arquivo inteiro), passe substituir_todas: true. Copie o trecho antigo EXATO, com a mesma indentação e sem o número de linha da leitura.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo."
   },
   "trecho_antigo": {
    "type": "string",
    "description": "O trecho EXATO que está no arquivo agora (único)."
   },
   "trecho_novo": {
    "type": "string",
    "description": "O trecho que entra no lugar dele."
   },
   "substituir_todas": {
    "type": "boolean",
    "description": "true para trocar TODAS as ocorrências do trecho (padrão: false)."
   }
  },
  "required": [
   "caminho",
   "trecho_antigo",
   "trecho_novo"
  ]
 }
},
{
 "nome": "aplicar_patch",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Aplica várias criações, edições exatas e remoções como um único lote. Todas as pré-condições são conferidas antes da primeira gravação; se uma gravação falhar, o Lumora tenta restaurar o lote inteiro. Prefira esta ferramenta para alterações relacionadas em um ou mais arquivos.",
 "parametros": {
  "type": "object",
  "properties": {
   "alteracoes": {
    "type": "array",
    "description": "As alterações do lote, na ordem.",
    "items": {
     "type": "object",
     "properties": {
      "caminho": {
       "type": "string",
       "description": "Caminho do arquivo, relativo ao projeto ou absoluto."
      },
      "modo": {
       "type": "string",
       "description": "criar, editar ou remover (padrão: editar).",
       "enum": [
        "criar",
        "editar",
        "remover"
       ]
      },
      "conteudo": {
       "type": "string",
       "description": "Conteúdo completo do arquivo (modo criar)."
      },
      "trecho_antigo": {
       "type": "string",
       "description": "O trecho EXATO a trocar (modo editar)."
      },
      "trecho_novo": {
       "type": "string",
       "description": "O trecho que entra no lugar (modo editar)."
      }
     },
     "required": [
      "caminho"
     ]
    },
    "minItems": 1
   }
  },
  "required": [
   "alteracoes"
  ]
 }
},
{
 "nome": "linguagem_definicao",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Vai para a definição do símbolo na posição informada, pelo servidor oficial da linguagem. Devolve arquivo:linha:coluna e algumas linhas em volta do alvo.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo, relativo ao projeto ou absoluto."
   },
   "linha": {
    "type": "integer",
    "description": "Linha (começa em 1).",
    "minimum": 1
   },
   "coluna": {
    "type": "integer",
    "description": "Coluna (começa em 1).",
    "minimum": 1
   }
  },
  "required": [
   "caminho",
   "linha",
   "coluna"
  ]
 }
},
{
 "nome": "linguagem_descricao",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Mostra a assinatura, o tipo e a documentação do símbolo na posição informada, como o servidor da linguagem os descreve.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo, relativo ao projeto ou absoluto."
   },
   "linha": {
    "type": "integer",
    "description": "Linha (começa em 1).",
    "minimum": 1
   },
   "coluna": {
    "type": "integer",
    "description": "Coluna (começa em 1).",
    "minimum": 1
   }
  },
  "required": [
   "caminho",
   "linha",
   "coluna"
  ]
 }
},
{
 "nome": "linguagem_chamadas",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Hierarquia de chamadas da função ou método na posição: quem chama (entrada) e o que ela chama (saida), com arquivo:linha:coluna.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo, relativo ao projeto ou absoluto."
   },
   "linha": {
    "type": "integer",
    "description": "Linha (começa em 1).",
    "minimum": 1
   },
   "coluna": {
    "type": "integer",
    "description": "Coluna (começa em 1).",
    "minimum": 1
   },
   "direcao": {
    "type": "string",
    "description": "entrada (quem chama), saida (o que ela chama) ou ambas (padrão).",
    "enum": [
     "entrada",
     "saida",
     "ambas"
    ]
   }
  },
  "required": [
   "caminho",
   "linha",
   "coluna"
  ]
 }
},
{
 "nome": "linguagem_diagnosticar",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Pede ao servidor oficial da linguagem os erros e avisos de um arquivo do projeto. É leitura semântica local, não um MCP.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo, relativo ao projeto ou absoluto."
   }
  },
  "required": [
   "caminho"
  ]
 }
},
{
 "nome": "linguagem_simbolos",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Lista classes, funções, métodos e outros símbolos que o servidor oficial da linguagem reconhece no arquivo.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo, relativo ao projeto ou absoluto."
   }
  },
  "required": [
   "caminho"
  ]
 }
},
{
 "nome": "linguagem_referencias",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Encontra semanticamente as referências do símbolo na posição informada, sem procurar apenas por texto.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo, relativo ao projeto ou absoluto."
   },
   "linha": {
    "type": "integer",
    "description": "Linha (começa em 1).",
    "minimum": 1
   },
   "coluna": {
    "type": "integer",
    "description": "Coluna (começa em 1).",
    "minimum": 1
   }
  },
  "required": [
   "caminho",
   "linha",
   "coluna"
  ]
 }
},
{
 "nome": "linguagem_renomear",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Renomeia um símbolo com as referências calculadas pelo servidor da linguagem. Todas as alterações continuam passando por permissão, checkpoint e escrita atômica do Lumora.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo, relativo ao projeto ou absoluto."
   },
   "linha": {
    "type": "integer",
    "description": "Linha (começa em 1).",
    "minimum": 1
   },
   "coluna": {
    "type": "integer",
    "description": "Coluna (começa em 1).",
    "minimum": 1
   },
   "novo_nome": {
    "type": "string",
    "description": "O novo nome do símbolo."
   }
  },
  "required": [
   "caminho",
   "linha",
   "coluna",
   "novo_nome"
  ]
 }
},
{
 "nome": "criar_planilha",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Cria uma planilha Excel .xlsx de verdade dentro do projeto. Use para tabelas, listas, relatórios e cálculos que a pessoa queira abrir no Excel, LibreOffice ou aplicativo de planilhas do celular.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho da planilha .xlsx."
   },
   "dados": {
    "type": "array",
    "description": "Linhas da planilha; cada linha é uma lista de células (no máximo 100.000 células).",
    "items": {
     "type": "array",
     "items": {
      "description": "Valor da célula: número, texto, booleano ou nulo; texto começando com = é fórmula."
     }
    }
   },
   "aba": {
    "type": "string",
    "description": "Nome da aba (padrão: Planilha1; até 31 caracteres)."
   }
  },
  "required": [
   "caminho",
   "dados"
  ]
 }
},
{
 "nome": "editar_planilha",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Edita células de uma planilha Excel .xlsx existente sem apagar as outras abas, fórmulas ou formatação. Para limpar uma célula, envie valor nulo.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho da planilha .xlsx."
   },
   "alteracoes": {
    "type": "array",
    "description": "De 1 a 10.000 células a mudar.",
    "items": {
     "type": "object",
     "properties": {
      "celula": {
       "type": "string",
       "description": "Célula no formato A1."
      },
      "valor": {
       "description": "Novo valor; nulo limpa a célula."
      },
      "formula": {
       "type": "string",
       "description": "Fórmula, com ou sem o = inicial."
      }
     },
     "required": [
      "celula"
     ]
    },
    "minItems": 1,
    "maxItems": 10000
   },
   "aba": {
    "type": "string",
    "description": "Nome da aba (padrão: a primeira)."
   }
  },
  "required": [
   "caminho",
   "alteracoes"
  ]
 }
},
{
 "nome": "criar_documento",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Cria um documento Word .docx real no projeto, sem Microsoft 365 nem nuvem. O conteúdo aceita Markdown simples: # título, ## seção e - item de lista.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do documento .docx."
   },
   "titulo": {
    "type": "string",
    "description": "Título do documento (padrão: o nome do arquivo)."
   },
   "conteudo": {
    "type": "string",
    "description": "Texto do documento em Markdown simples."
   }
  },
  "required": [
   "caminho"
  ]
 }
},
{
 "nome": "editar_documento",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Edita um Word .docx existente sem apagar estilos, imagens ou outras partes. Trocas precisam ser exatas e únicas; também pode acrescentar texto formatado no fim.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do documento .docx."
   },
   "substituicoes": {
    "type": "array",
    "description": "Até 500 trocas exatas e únicas.",
    "items": {
     "type": "object",
     "properties": {
      "antigo": {
       "type": "string",
       "description": "Texto exato que está no documento."
      },
      "novo": {
       "type": "string",
       "description": "Texto que entra no lugar."
      }
     },
     "required": [
      "antigo",
      "novo"
     ]
    },
    "maxItems": 500
   },
   "acrescentar": {
    "type": "string",
    "description": "Texto acrescentado no fim do documento."
   }
  },
  "required": [
   "caminho"
  ]
 }
},
{
 "nome": "criar_apresentacao",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Cria um PowerPoint .pptx real no projeto, sem Microsoft 365 nem nuvem. Cada slide recebe título e tópicos.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho da apresentação .pptx."
   },
   "titulo": {
    "type": "string",
    "description": "Título da apresentação (padrão: o nome do arquivo)."
   },
   "slides": {
    "type": "array",
    "description": "De 1 a 200 slides.",
    "items": {
     "type": "object",
     "properties": {
      "titulo": {
       "type": "string",
       "description": "Título do slide."
      },
      "topicos": {
       "type": "array",
       "description": "Tópicos do slide (até 30).",
       "items": {
        "type": "string"
       }
      },
      "conteudo": {
       "type": "string",
       "description": "Texto do slide, um tópico por linha."
      }
     }
    },
    "minItems": 1,
    "maxItems": 200
   }
  },
  "required": [
   "caminho",
   "slides"
  ]
 }
},
{
 "nome": "editar_apresentacao",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Edita textos de um PowerPoint .pptx existente preservando tema, imagens e os demais slides. O número do slide começa em 1.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho da apresentação .pptx."
   },
   "substituicoes": {
    "type": "array",
    "description": "De 1 a 500 trocas.",
    "items": {
     "type": "object",
     "properties": {
      "slide": {
       "type": "integer",
       "description": "Número do slide (começa em 1).",
       "minimum": 1
      },
      "antigo": {
       "type": "string",
       "description": "Texto exato que está no slide."
      },
      "novo": {
       "type": "string",
       "description": "Texto que entra no lugar."
      }
     },
     "required": [
      "slide",
      "antigo",
      "novo"
     ]
    },
    "minItems": 1,
    "maxItems": 500
   }
  },
  "required": [
   "caminho",
   "substituicoes"
  ]
 }
},
{
 "nome": "remover_arquivo",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Remove um arquivo do projeto. Use somente para arquivos, nunca para pastas. O conteúdo anterior fica protegido pelo checkpoint do turno.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do arquivo."
   }
  },
  "required": [
   "caminho"
  ]
 }
},
{
 "nome": "capturar_pagina_local",
 "capacidade": "aplicativos",
 "escreve": false,
 "descricao": "Tira um print de uma página de desenvolvimento DESTE computador (servidor local ou HTML do projeto) com um navegador instalado em modo invisível, e a imagem chega para você olhar. Use para conferir o front-end que acabou de mudar. Só aceita http(s)://localhost, 127.0.0.1, [::1] ou 0.0.0.0, e file:// de arquivo dentro do projeto; site da internet é com ler_pagina. Para HTML do projeto use file:// direto: NÃO suba servidor HTTP só para ver a página. http://localhost só quando o projeto precisa mesmo de servidor e ele já está rodando.",
 "parametros": {
  "type": "object",
  "properties": {
   "url": {
    "type": "string",
    "description": "http(s)://localhost, 127.0.0.1, [::1] ou 0.0.0.0, ou file:// de um arquivo do projeto."
   },
   "largura": {
    "type": "integer",
    "description": "Largura da janela em pixels (320 a 3840; padrão 1280).",
    "minimum": 320,
    "maximum": 3840
   },
   "altura": {
    "type": "integer",
    "description": "Altura da janela em pixels (240 a 4320; padrão 800).",
    "minimum": 240,
    "maximum": 4320
   },
   "esperar_ms": {
    "type": "integer",
    "description": "Espera antes do print, em milissegundos (0 a 15000; padrão 0).",
    "minimum": 0,
    "maximum": 15000
   }
  },
  "required": [
   "url"
  ]
 }
},
{
 "nome": "perguntar_a_pessoa",
 "capacidade": "agentes",
 "escreve": false,
 "descricao": "Faz UMA pergunta de múltipla escolha à pessoa e espera a resposta, sem encerrar o trabalho. Use quando houver uma decisão real que só ela pode tomar e que muda o resultado (qual abordagem, qual arquivo, apagar ou manter). Não use para confirmar o óbvio nem para pedir licença de fazer o que ela já pediu. Se ninguém puder responder agora, a resposta diz isso: siga pela opção mais segura e conte qual escolheu.",
 "parametros": {
  "type": "object",
  "properties": {
   "pergunta": {
    "type": "string",
    "description": "A pergunta, curta e clara."
   },
   "opcoes": {
    "type": "array",
    "description": "De 2 a 6 respostas curtas.",
    "items": {
     "type": "string"
    },
    "minItems": 2,
    "maxItems": 6
   },
   "permitir_outra": {
    "type": "boolean",
    "description": "Se a pessoa pode escrever outra resposta (padrão: true)."
   }
  },
  "required": [
   "pergunta",
   "opcoes"
  ]
 }
},
{
 "nome": "editar_notebook",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Lê ou edita um notebook Jupyter (.ipynb) célula a célula, preservando metadata e formato do arquivo. Não edite .ipynb com editar_arquivo nem escrever_arquivo: o JSON quebra fácil. As células são numeradas a partir de 1, como em ler_arquivo. Editar uma célula de código apaga as saídas antigas dela.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho do notebook .ipynb."
   },
   "acao": {
    "type": "string",
    "description": "O que fazer.",
    "enum": [
     "ler_celulas",
     "substituir_celula",
     "inserir_celula",
     "remover_celula"
    ]
   },
   "indice": {
    "type": "integer",
    "description": "Número da célula (começa em 1); para inserir, a posição (sem ele, no fim).",
    "minimum": 1
   },
   "tipo": {
    "type": "string",
    "description": "Tipo da célula nova ou trocada.",
    "enum": [
     "code",
     "markdown"
    ]
   },
   "fonte": {
    "type": "string",
    "description": "Código ou texto da célula."
   },
   "linha_inicial": {
    "type": "integer",
    "description": "Primeira linha a ler (ler_celulas; começa em 1).",
    "minimum": 1
   },
   "quantidade_linhas": {
    "type": "integer",
    "description": "Quantidade de linhas (ler_celulas; máximo 800).",
    "minimum": 1,
    "maximum": 800
   }
  },
  "required": [
   "caminho",
   "acao"
  ]
 }
},
{
 "nome": "sugerir_novo_chat",
 "capacidade": "agentes",
 "escreve": false,
 "descricao": "Sugere levar um assunto para OUTRA conversa, com um card que a pessoa toca para abrir — já no projeto/servidor em que vocês estão. Use quando aparecer algo que merece investigação própria e atrapalharia o que está em curso: um bug achado de passagem, uma limpeza grande, uma ideia que é outro trabalho. É CONVITE, não ação: você sugere, quem abre é a pessoa. Não use para dividir a tarefa que ela acabou de pedir — isso é fugir do pedido.",
 "parametros": {
  "type": "object",
  "properties": {
   "titulo": {
    "type": "string",
    "description": "Título curto da nova conversa."
   },
   "prompt": {
    "type": "string",
    "description": "O primeiro pedido da nova conversa, completo."
   },
   "motivo": {
    "type": "string",
    "description": "Por que vale uma conversa própria (opcional)."
   }
  },
  "required": [
   "titulo",
   "prompt"
  ]
 }
},
{
 "nome": "mandar_para_outro_chat",
 "capacidade": "agentes",
 "escreve": true,
 "descricao": "Entrega uma mensagem a outra conversa já existente, pelo título ou id dela. Chega lá como pedido de quem usa, marcado com a origem. Use para passar um achado ou pedir que aquela conversa assuma algo — não para fazer trabalho por baixo do pano.",
 "parametros": {
  "type": "object",
  "properties": {
   "chat": {
    "type": "string",
    "description": "O id ou parte do título da outra conversa."
   },
   "mensagem": {
    "type": "string",
    "description": "A mensagem a entregar."
   }
  },
  "required": [
   "chat",
   "mensagem"
  ]
 }
},
{
 "nome": "consultar_banco",
 "capacidade": "terminalLocal",
 "escreve": true,
 "descricao": "Roda uma consulta de LEITURA no banco do projeto (WordPress, Laravel ou Django), usando a ferramenta do próprio projeto — a senha nunca passa por aqui. Só SELECT, SHOW, DESCRIBE e EXPLAIN: escrita e DDL são recusadas. Use para conferir dado real antes de afirmar qualquer coisa sobre ele.",
 "parametros": {
  "type": "object",
  "properties": {
   "sql": {
    "type": "string",
    "description": "Uma única consulta SELECT, SHOW, DESCRIBE ou EXPLAIN."
   }
  },
  "required": [
   "sql"
  ]
 }
},
{
 "nome": "plano_de_trabalho",
 "capacidade": "agentes",
 "escreve": false,
 "descricao": "Mostra à pessoa o plano desta tarefa e onde ele está. Use no começo de qualquer trabalho com mais de dois passos e chame de novo a cada passo concluído — a mesma lista é atualizada, não empilha. Três a sete passos, curtos, em linguagem de gente. Não use para tarefa de um passo só: aí o plano é ruído.",
 "parametros": {
  "type": "object",
  "properties": {
   "passos": {
    "type": "array",
    "description": "Os passos, na ordem (três a sete).",
    "items": {
     "type": "object",
     "properties": {
      "texto": {
       "type": "string",
       "description": "O passo, curto."
      },
      "estado": {
       "type": "string",
       "description": "Estado do passo (padrão: pendente).",
       "enum": [
        "pendente",
        "fazendo",
        "feito"
       ]
      }
     },
     "required": [
      "texto"
     ]
    }
   }
  },
  "required": [
   "passos"
  ]
 }
},
{
 "nome": "responder_no_terminal",
 "capacidade": "terminalLocal",
 "escreve": true,
 "descricao": "Digita no comando que ficou esperando uma resposta no terminal — o nome que o \"npm create\" pediu, um \"y\" de confirmação, a escolha de um menu. Use logo depois de rodar_comando avisar que há uma pergunta na tela. NUNCA mande senha por aqui: quem digita senha é a pessoa.",
 "parametros": {
  "type": "object",
  "properties": {
   "texto": {
    "type": "string",
    "description": "O texto a digitar."
   },
   "enter": {
    "type": "boolean",
    "description": "Apertar Enter depois do texto (padrão: true)."
   }
  },
  "required": [
   "texto"
  ]
 }
},
{
 "nome": "memoria_do_projeto",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Lê ou grava o LUMORA.md do projeto — as instruções que voltam em TODA conversa nova sobre ele. Use \"acrescentar\" quando a pessoa combinar uma regra, um padrão ou um fato do projeto que valha para as próximas vezes (\"o banco é Postgres\", \"não mexa em legado/\", \"o teste roda com make check\"). Não guarde segredo, senha nem chave: este arquivo fica no projeto e costuma ir para o Git.",
 "parametros": {
  "type": "object",
  "properties": {
   "acao": {
    "type": "string",
    "description": "ler (padrão), acrescentar ou escrever.",
    "enum": [
     "ler",
     "acrescentar",
     "escrever"
    ]
   },
   "texto": {
    "type": "string",
    "description": "O texto a acrescentar ou escrever."
   }
  }
 }
},
{
 "nome": "mover_arquivo",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Renomeia ou move um arquivo ou pasta dentro do projeto. Prefira esta a escrever no destino e remover a origem: assim o histórico do arquivo continua ligado.",
 "parametros": {
  "type": "object",
  "properties": {
   "origem": {
    "type": "string",
    "description": "Caminho atual."
   },
   "destino": {
    "type": "string",
    "description": "Novo caminho."
   }
  },
  "required": [
   "origem",
   "destino"
  ]
 }
},
{
 "nome": "copiar_arquivo",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Copia um arquivo do projeto para outro caminho. Recusa se já existir algo no destino.",
 "parametros": {
  "type": "object",
  "properties": {
   "origem": {
    "type": "string",
    "description": "Arquivo a copiar."
   },
   "destino": {
    "type": "string",
    "description": "Caminho da cópia."
   }
  },
  "required": [
   "origem",
   "destino"
  ]
 }
},
{
 "nome": "criar_pasta",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Cria uma pasta no projeto. Use antes de escrever arquivos numa estrutura nova.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Caminho da pasta nova."
   }
  },
  "required": [
   "caminho"
  ]
 }
},
{
 "nome": "baixar_arquivo",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Baixa um arquivo da internet e grava no projeto. Serve para imagem, sprite, fonte, ícone ou pacote. Não serve para ler página: para isso use ler_pagina.",
 "parametros": {
  "type": "object",
  "properties": {
   "url": {
    "type": "string",
    "description": "Endereço http ou https do arquivo."
   },
   "caminho": {
    "type": "string",
    "description": "Onde gravar o arquivo no projeto."
   }
  },
  "required": [
   "url",
   "caminho"
  ]
 }
},
{
 "nome": "encontrar_arquivos",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Acha arquivos por padrão de nome (glob), como **/*.dart ou test/*.py. Use para descobrir ONDE estão os arquivos; para procurar TEXTO dentro deles, use buscar_arquivos.",
 "parametros": {
  "type": "object",
  "properties": {
   "padrao": {
    "type": "string",
    "description": "Padrão glob de nome ou caminho, como **/*.dart."
   },
   "caminho": {
    "type": "string",
    "description": "Pasta onde começar (opcional; padrão: o projeto)."
   }
  },
  "required": [
   "padrao"
  ]
 }
},
{
 "nome": "listar_pasta",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Lista os arquivos e pastas de um diretório do projeto.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminho": {
    "type": "string",
    "description": "Pasta a listar (padrão: a pasta do projeto)."
   }
  }
 }
},
{
 "nome": "buscar_arquivos",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Procura texto recursivamente no projeto. Usa ripgrep (rg) quando disponível e mantém uma busca nativa segura como alternativa. Aceita texto literal ou expressão regular, filtro glob e limite de resultados.",
 "parametros": {
  "type": "object",
  "properties": {
   "texto": {
    "type": "string",
    "description": "Texto ou expressão regular a procurar."
   },
   "caminho": {
    "type": "string",
    "description": "Pasta onde começar (opcional; padrão: o projeto)."
   },
   "regex": {
    "type": "boolean",
    "description": "true para tratar o texto como expressão regular (padrão: false)."
   },
   "diferenciar_maiusculas": {
    "type": "boolean",
    "description": "false para ignorar maiúsculas e minúsculas (padrão: true)."
   },
   "padrao_arquivo": {
    "type": "string",
    "description": "Glob que o caminho do arquivo precisa casar, como *.py (opcional)."
   },
   "limite": {
    "type": "integer",
    "description": "Máximo de resultados (1 a 500; padrão 100).",
    "minimum": 1,
    "maximum": 500
   }
  },
  "required": [
   "texto"
  ]
 }
},
{
 "nome": "pesquisar_internet",
 "capacidade": "navegador",
 "escreve": false,
 "descricao": "Pesquisa na internet usando o servidor escolhido pela pessoa nos Ajustes. Devolve títulos, trechos e URLs reais. Cite as URLs usadas na resposta e abra com ler_pagina quando precisar confirmar detalhes.",
 "parametros": {
  "type": "object",
  "properties": {
   "consulta": {
    "type": "string",
    "description": "O que pesquisar."
   },
   "limite": {
    "type": "integer",
    "description": "Quantidade de resultados (1 a 10; padrão 6).",
    "minimum": 1,
    "maximum": 10
   }
  },
  "required": [
   "consulta"
  ]
 }
},
{
 "nome": "ler_pagina",
 "capacidade": "navegador",
 "escreve": false,
 "descricao": "Abre um endereço da internet e devolve o texto da página. Use quando a pessoa der um link, ou quando a busca apontar uma página que precisa ser lida por inteiro.",
 "parametros": {
  "type": "object",
  "properties": {
   "url": {
    "type": "string",
    "description": "Endereço http ou https da página."
   }
  },
  "required": [
   "url"
  ]
 }
},
{
 "nome": "ver_navegador_aberto",
 "capacidade": "navegador",
 "escreve": false,
 "descricao": "Inspeciona a aba aberta no navegador conectado ou integrado: título, endereço, texto e diagnóstico visual estruturado (viewport, overflow, imagens quebradas, conteúdo cortado, alvos pequenos e overlays). Use para analisar, conferir e fazer QA visual ou responsivo da página.",
 "parametros": {
  "type": "object",
  "properties": {}
 }
},
{
 "nome": "capturar_navegador",
 "capacidade": "navegador",
 "escreve": false,
 "descricao": "Captura a área visível da aba autorizada e guarda a evidência na Biblioteca local. Use depois da alteração para comprovar o QA visual. Não captura abas ou sites que a pessoa não autorizou.",
 "parametros": {
  "type": "object",
  "properties": {}
 }
},
{
 "nome": "agir_no_navegador",
 "capacidade": "navegador",
 "escreve": true,
 "descricao": "Age na aba que a pessoa autorizou pela extensão Lumora. Abra endereço, clique, digite ou role somente quando isso fizer parte do pedido. O navegador bloqueia qualquer site que a pessoa não tenha autorizado. Para abrir um arquivo do projeto (HTML), passe o caminho em url: o Lumora o serve num endereço local próprio (nunca file://) e avisa se o arquivo ainda não existe.",
 "parametros": {
  "type": "object",
  "properties": {
   "acao": {
    "type": "string",
    "description": "A ação na aba.",
    "enum": [
     "open_url",
     "click",
     "type",
     "scroll"
    ]
   },
   "url": {
    "type": "string",
    "description": "Endereço a abrir (open_url), ou caminho de um arquivo HTML do projeto."
   },
   "selector": {
    "type": "string",
    "description": "Seletor CSS do elemento (click e type)."
   },
   "text": {
    "type": "string",
    "description": "Texto a digitar (type)."
   },
   "y": {
    "type": "integer",
    "description": "Deslocamento vertical em pixels (scroll)."
   }
  },
  "required": [
   "acao"
  ]
 }
},
{
 "nome": "abrir_no_aparelho",
 "capacidade": "aplicativos",
 "escreve": true,
 "descricao": "Abre um link ou um arquivo local no aplicativo padrão deste computador ou celular. É a primeira etapa do controle do aparelho: abrir exige autorização e ainda não clica nem digita em outros apps. Não use para testar HTML/SVG criado: a interface oferece os botões Testar no Lumora e Testar no navegador.",
 "parametros": {
  "type": "object",
  "properties": {
   "alvo": {
    "type": "string",
    "description": "Endereço da internet ou caminho de um arquivo do projeto."
   }
  },
  "required": [
   "alvo"
  ]
 }
},
{
 "nome": "ver_aparelho",
 "capacidade": "controleAparelho",
 "escreve": false,
 "descricao": "Lê a janela ou tela visível do computador/celular pela árvore de acessibilidade. Use antes de clicar para descobrir textos, tipos e coordenadas atuais. Campos de senha nunca são devolvidos.",
 "parametros": {
  "type": "object",
  "properties": {}
 }
},
{
 "nome": "controlar_aparelho",
 "capacidade": "controleAparelho",
 "escreve": true,
 "descricao": "Usa mouse, teclado ou gestos na interface visível. Observe com ver_aparelho antes e faça uma ação por chamada. No Android só funciona depois que a pessoa ativa o Lumora em Acessibilidade.",
 "parametros": {
  "type": "object",
  "properties": {
   "acao": {
    "type": "string",
    "description": "A ação na interface.",
    "enum": [
     "clicar",
     "duplo_clique",
     "clicar_texto",
     "mover",
     "arrastar",
     "rolar",
     "digitar",
     "tecla",
     "atalho",
     "focar_janela",
     "voltar",
     "inicio",
     "recentes"
    ]
   },
   "texto": {
    "type": "string",
    "description": "Texto da ação: o que clicar, digitar, a tecla, o atalho ou a janela (até 8000 caracteres).",
    "maxLength": 8000
   },
   "x": {
    "type": "integer",
    "description": "Coordenada horizontal, como ver_aparelho devolveu."
   },
   "y": {
    "type": "integer",
    "description": "Coordenada vertical, como ver_aparelho devolveu."
   },
   "x_final": {
    "type": "integer",
    "description": "Coordenada horizontal de destino (arrastar)."
   },
   "y_final": {
    "type": "integer",
    "description": "Coordenada vertical de destino (arrastar)."
   },
   "direcao": {
    "type": "string",
    "description": "Direção da rolagem.",
    "enum": [
     "cima",
     "baixo",
     "esquerda",
     "direita"
    ]
   },
   "quantidade": {
    "type": "integer",
    "description": "Quanto rolar, em passos.",
    "minimum": 1
   }
  },
  "required": [
   "acao"
  ]
 }
},
{
 "nome": "delegar_em_segundo_plano",
 "capacidade": "agentes",
 "escreve": true,
 "descricao": "Entrega uma parte independente do pedido a um trabalhador de IA e devolve um id imediatamente. O trabalhador herda o motor, o projeto, os MCPs e as permissões desta conversa. Um perfil personalizado pode restringir ferramentas, definir modelo e acrescentar instruções. Use para pesquisar, revisar, testar ou executar uma frente em paralelo.",
 "parametros": {
  "type": "object",
  "properties": {
   "instrucao": {
    "type": "string",
    "description": "A instrução completa para o trabalhador."
   },
   "titulo": {
    "type": "string",
    "description": "Título curto do trabalho."
   },
   "escopo": {
    "type": "string",
    "description": "O que o trabalho cobre (padrão: a instrução)."
   },
   "perfil": {
    "type": "string",
    "description": "Nome ou id de um perfil de agente (opcional)."
   },
   "orcamento_tokens": {
    "type": "integer",
    "description": "Orçamento de tokens (0 ou ausente: sem limite próprio).",
    "minimum": 0
   }
  },
  "required": [
   "instrucao"
  ]
 }
},
{
 "nome": "criar_equipe_de_agentes",
 "capacidade": "agentes",
 "escreve": true,
 "descricao": "Cria um plano de frentes paralelas para uma tarefa grande. Cada frente precisa ter ownership exclusivo de arquivo, pasta ou worktree; dependências são concluídas antes das frentes seguintes iniciarem. Use somente quando duas ou mais frentes realmente puderem cooperar.",
 "parametros": {
  "type": "object",
  "properties": {
   "frentes": {
    "type": "array",
    "description": "De 2 a 4 frentes.",
    "items": {
     "type": "object",
     "properties": {
      "id": {
       "type": "string",
       "description": "Id da frente: letras minúsculas, números, ., _ ou -."
      },
      "titulo": {
       "type": "string",
       "description": "Título da frente."
      },
      "perfil": {
       "type": "string",
       "description": "Perfil de agente (opcional)."
      },
      "dependencias": {
       "type": "array",
       "description": "Ids das frentes que precisam terminar antes.",
       "items": {
        "type": "string"
       }
      },
      "ownership": {
       "type": "array",
       "description": "Arquivos, pastas ou worktree que só esta frente altera.",
       "items": {
        "type": "string"
       }
      },
      "orcamento_tokens": {
       "type": "integer",
       "description": "Orçamento de tokens da frente.",
       "minimum": 0
      }
     },
     "required": [
      "id",
      "titulo",
      "ownership"
     ]
    },
    "minItems": 2,
    "maxItems": 4
   }
  },
  "required": [
   "frentes"
  ]
 }
},
{
 "nome": "ver_equipe_de_agentes",
 "capacidade": "agentes",
 "escreve": false,
 "descricao": "Mostra o DAG, estados, tarefas, ownership e resumos da equipe desta conversa sem expor o histórico técnico integral dos trabalhadores.",
 "parametros": {
  "type": "object",
  "properties": {}
 }
},
{
 "nome": "enviar_mensagem_equipe",
 "capacidade": "agentes",
 "escreve": true,
 "descricao": "Envia progresso, pergunta, decisão, artefato ou handoff curto para outra frente da mesma equipe. Só trabalhadores da equipe podem usar.",
 "parametros": {
  "type": "object",
  "properties": {
   "tipo": {
    "type": "string",
    "description": "Tipo da mensagem.",
    "enum": [
     "progresso",
     "pergunta",
     "decisao",
     "artefato",
     "handoff"
    ]
   },
   "para": {
    "type": "string",
    "description": "Id da frente de destino ou coordenador."
   },
   "resumo": {
    "type": "string",
    "description": "A mensagem, curta (até 2000 caracteres)."
   }
  },
  "required": [
   "tipo",
   "para",
   "resumo"
  ]
 }
},
{
 "nome": "ver_trabalhos_em_segundo_plano",
 "capacidade": "agentes",
 "escreve": false,
 "descricao": "Mostra os trabalhadores desta conversa, seus estados e resultados. Passe o id para abrir somente um deles.",
 "parametros": {
  "type": "object",
  "properties": {
   "id": {
    "type": "string",
    "description": "Id de um trabalhador (opcional)."
   }
  }
 }
},
{
 "nome": "orientar_trabalho_em_segundo_plano",
 "capacidade": "agentes",
 "escreve": true,
 "descricao": "Acrescenta uma orientação ou muda o rumo de um trabalhador desta conversa sem parar a conversa principal.",
 "parametros": {
  "type": "object",
  "properties": {
   "id": {
    "type": "string",
    "description": "Id do trabalhador."
   },
   "orientacao": {
    "type": "string",
    "description": "A orientação."
   }
  },
  "required": [
   "id",
   "orientacao"
  ]
 }
},
{
 "nome": "cancelar_trabalho_em_segundo_plano",
 "capacidade": "agentes",
 "escreve": true,
 "descricao": "Cancela um trabalhador desta conversa que ainda está ativo.",
 "parametros": {
  "type": "object",
  "properties": {
   "id": {
    "type": "string",
    "description": "Id do trabalhador."
   }
  },
  "required": [
   "id"
  ]
 }
},
{
 "nome": "rodar_em_segundo_plano",
 "capacidade": "terminalLocal",
 "escreve": true,
 "descricao": "Põe um comando demorado para rodar SEM travar a conversa (build, teste, instalação, deploy) e devolve um id na hora. Use este em vez de rodar_comando quando a coisa passa de um minuto. Depois consulte com ver_tarefas.",
 "parametros": {
  "type": "object",
  "properties": {
   "comando": {
    "type": "string",
    "description": "O comando a rodar."
   },
   "titulo": {
    "type": "string",
    "description": "Título da tarefa (opcional)."
   }
  },
  "required": [
   "comando"
  ]
 }
},
{
 "nome": "ver_tarefas",
 "capacidade": "agentes",
 "escreve": false,
 "descricao": "Mostra as tarefas de segundo plano: o que está rodando, o que terminou e a saída de cada uma. Passe o id para ver só uma.",
 "parametros": {
  "type": "object",
  "properties": {
   "id": {
    "type": "string",
    "description": "Id de uma tarefa (opcional)."
   }
  }
 }
},
{
 "nome": "parar_tarefa",
 "capacidade": "agentes",
 "escreve": true,
 "descricao": "Para uma tarefa de segundo plano que ainda está rodando.",
 "parametros": {
  "type": "object",
  "properties": {
   "id": {
    "type": "string",
    "description": "Id da tarefa."
   }
  },
  "required": [
   "id"
  ]
 }
},
{
 "nome": "rodar_comando",
 "capacidade": "terminalLocal",
 "escreve": true,
 "descricao": "Roda um comando no terminal do projeto (neste computador ou no servidor conectado) e devolve a saída. O comando JÁ roda dentro da pasta do projeto: não comece com cd para um caminho que você não viu em listar_pasta — pasta inventada só faz o comando falhar.",
 "parametros": {
  "type": "object",
  "properties": {
   "comando": {
    "type": "string",
    "description": "O comando a rodar."
   },
   "duracao_estimada_segundos": {
    "type": "integer",
    "description": "Quanto você estima que o comando demora, em segundos (opcional).",
    "minimum": 0
   }
  },
  "required": [
   "comando"
  ]
 }
},
{
 "nome": "validar_projeto",
 "capacidade": "terminalLocal",
 "escreve": true,
 "descricao": "Detecta e executa os validadores declarados pelo próprio projeto (análise, lint, testes ou build). Funciona com qualquer linguagem que declare um validador conhecido e devolve o código de saída real.",
 "parametros": {
  "type": "object",
  "properties": {
   "nivel": {
    "type": "string",
    "description": "rapido (padrão): só o primeiro validador; completo: todos.",
    "enum": [
     "rapido",
     "completo"
    ]
   }
  }
 }
},
{
 "nome": "git_estado",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Branch atual, arquivos alterados, se existe remoto e se o gh está autenticado. Não altera nada. Use antes de commitar ou enviar.",
 "parametros": {
  "type": "object",
  "properties": {}
 }
},
{
 "nome": "git_diff",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Mostra a diferença do trabalho em andamento. Use para descrever no commit o que mudou de verdade, em vez de repetir o que você pretendia.",
 "parametros": {
  "type": "object",
  "properties": {
   "preparado": {
    "type": "boolean",
    "description": "true mostra o que já está preparado (staged); padrão: o que não está."
   }
  }
 }
},
{
 "nome": "git_branch",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Cria uma branch nova e entra nela. Não troca para branch existente e não apaga nada.",
 "parametros": {
  "type": "object",
  "properties": {
   "nome": {
    "type": "string",
    "description": "Nome da branch nova."
   }
  },
  "required": [
   "nome"
  ]
 }
},
{
 "nome": "git_commit",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Registra o trabalho na branch atual. Recusa na branch principal: crie uma branch antes. Uma linha, entre 3 e 240 caracteres.",
 "parametros": {
  "type": "object",
  "properties": {
   "mensagem": {
    "type": "string",
    "description": "Mensagem do commit, uma linha de 3 a 240 caracteres.",
    "minLength": 3,
    "maxLength": 240
   }
  },
  "required": [
   "mensagem"
  ]
 }
},
{
 "nome": "git_push",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Envia a branch atual para o remoto. Sai do computador: exige a porta de rede externa e recusa na branch principal.",
 "parametros": {
  "type": "object",
  "properties": {}
 }
},
{
 "nome": "abrir_pr",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Abre um pull request da branch atual pelo gh. Sai do computador e fica visível para outras pessoas: escreva título e corpo como quem vai ser lido por um colega.",
 "parametros": {
  "type": "object",
  "properties": {
   "titulo": {
    "type": "string",
    "description": "Título do pull request."
   },
   "corpo": {
    "type": "string",
    "description": "Descrição do pull request."
   }
  },
  "required": [
   "titulo"
  ]
 }
},
{
 "nome": "git_historico",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Lista os últimos commits do projeto (hash, data, autor e assunto). Passe \"arquivo\" para ver só o histórico daquele arquivo. Use antes de propor mudança grande: o que já foi tentado costuma explicar por que o código está do jeito que está.",
 "parametros": {
  "type": "object",
  "properties": {
   "limite": {
    "type": "integer",
    "description": "Quantidade de commits (padrão 20).",
    "minimum": 1
   },
   "arquivo": {
    "type": "string",
    "description": "Caminho de um arquivo para ver só o histórico dele (opcional)."
   }
  }
 }
},
{
 "nome": "git_mostrar",
 "capacidade": "arquivos",
 "escreve": false,
 "descricao": "Mostra o que exatamente entrou num commit: resumo e diferença. Use o hash que veio do git_historico.",
 "parametros": {
  "type": "object",
  "properties": {
   "ref": {
    "type": "string",
    "description": "Hash ou referência do commit."
   }
  },
  "required": [
   "ref"
  ]
 }
},
{
 "nome": "git_restaurar",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "DESFAZ: devolve arquivos ao conteúdo do último commit (ou do commit que você indicar em \"origem\"). Diga exatamente quais arquivos — restaurar a pasta toda apagaria também o que a pessoa escreveu à mão enquanto você trabalhava.",
 "parametros": {
  "type": "object",
  "properties": {
   "caminhos": {
    "type": "array",
    "description": "Os arquivos a restaurar.",
    "items": {
     "type": "string"
    }
   },
   "origem": {
    "type": "string",
    "description": "Commit ou referência de onde restaurar (opcional)."
   }
  },
  "required": [
   "caminhos"
  ]
 }
},
{
 "nome": "git_guardar",
 "capacidade": "arquivos",
 "escreve": true,
 "descricao": "Guarda TODO o trabalho em andamento de lado (git stash) e deixa a pasta limpa. Use para experimentar outro caminho sem perder o atual. Sem argumento nenhum, \"acao\" = listar mostra o que está guardado e \"acao\" = retomar traz o último de volta.",
 "parametros": {
  "type": "object",
  "properties": {
   "acao": {
    "type": "string",
    "description": "guardar (padrão), listar ou retomar.",
    "enum": [
     "guardar",
     "listar",
     "retomar"
    ]
   },
   "descricao": {
    "type": "string",
    "description": "Descrição do que foi guardado (guardar)."
   }
  }
 }
}
])catalogo";

// Turns the capability name written in a catalogue entry into the enum that permissions are asked
// about. The match is exact, capitals included. The entries above use six of these names
// (arquivos, aplicativos, agentes, terminalLocal, navegador and controleAparelho); the others are
// understood here, but no entry carries them.
Capacidade capacidadeDoTexto(const QString& nome) {
    // Built on the first call and kept, so reading the catalogue pays for the table once, and each
    // entry after that costs one hash lookup.
    static const QHash<QString, Capacidade> nomes = {
        {u"terminalLocal"_s, Capacidade::terminalLocal},
        {u"terminalSsh"_s, Capacidade::terminalSsh},
        {u"redeExterna"_s, Capacidade::redeExterna},
        {u"navegador"_s, Capacidade::navegador},
        {u"aplicativos"_s, Capacidade::aplicativos},
        {u"controleAparelho"_s, Capacidade::controleAparelho},
        {u"arquivos"_s, Capacidade::arquivos},
        {u"controleRemoto"_s, Capacidade::controleRemoto},
        {u"mcp"_s, Capacidade::mcp},
        {u"agentes"_s, Capacidade::agentes},
        {u"obsidian"_s, Capacidade::obsidian},
        {u"mensagens"_s, Capacidade::mensagens},
    };
    // An unknown name does not fail: it becomes arquivos. A new entry written as "Navegador" would
    // be ruled by the file permission and would vanish outside code mode, because especsDoCatalogo
    // drops arquivos there. Nothing reports the mismatch, so a new capability has to be added to
    // the table together with its first entry.
    return nomes.value(nome, Capacidade::arquivos);
}

// Parses kCatalogo into Ferramenta records in the order the entries are written, and that order
// goes through catalogo and especsDoCatalogo to the model unchanged. It is called from catalogo's
// static and nowhere else here; other code should go through catalogo, since each call of this one
// would parse the whole text again.
QList<Ferramenta> lerCatalogo() {
    QList<Ferramenta> lista;
    // kCatalogo ends in a null character, as a string literal does, so fromUtf16 needs no length.
    // The text is read as a single JSON array, not entry by entry, so a stray comma concerns the
    // whole list and not just the tool beside it.
    const Json todas = json::ler(QString::fromUtf16(kCatalogo));
    for (const Json& e : todas) {
        Ferramenta f;
        // at() has no default to fall back on, so each entry must carry all five fields: nome,
        // descricao, parametros, capacidade and escreve. A tool that takes no arguments still
        // writes a parametros object with empty properties, as ver_aparelho does.
        f.nome = json::qs(e.at("nome"));
        f.descricao = json::qs(e.at("descricao"));
        // The schema is kept as JSON, not broken up into fields, so it reaches the model as
        // written, and _specDeLeituraPlano can adjust single rules in a copy of it.
        f.parametros = e.at("parametros");
        // The capability decides two things later in especsDoCatalogo: which permission is asked,
        // and whether the tool is offered outside code mode. It is a matter of filing, not of what
        // the tool touches: the git_ tools are entered under arquivos, so the file permission
        // decides whether they are offered, git_push included.
        f.capacidade = capacidadeDoTexto(json::qs(e.at("capacidade")));
        // escreve has to be a JSON true or false; the quoted word "true" is a string and is not
        // converted. ferramentaTemEfeito later answers with this flag, so a tool that changes
        // something and says false here would be taken for a read.
        f.escreve = e.at("escreve").get<bool>();
        lista << f;
    }
    return lista;
}

// Reads one call argument for a label. An absent key gives an empty string, and whatever value is
// present is handed to formaDeTexto, so the label code needs neither a presence test nor a type
// test. chamadaTemEfeito does not use this: its decision depends on the argument being a real
// string, and it checks the type itself.
QString argumentoTexto(const PedidoFerramenta& p, const char* chave) {
    const Json* v = json::campo(p.argumentos, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

} // namespace

namespace ferramentas {

// Gives the one list shared by the whole process. Callers hold references and pointers into it,
// ferramentaPor's among them, so it must stay const and must not be rebuilt while the program
// runs. It lives until the program ends, and callers free nothing.
const QList<Ferramenta>& catalogo() {
    // The language runs this initialisation once even if several threads arrive together; the late
    // ones wait for the first. Should lerCatalogo throw, the static stays uninitialised and the
    // next call tries again. Whoever comes first pays for parsing the whole text, which is the
    // cost prepararCatalogo takes ahead of time.
    static const QList<Ferramenta> lista = lerCatalogo();
    return lista;
}

// Warms the catalogue by having catalogo called inside a task and waiting for it. It is a matter
// of speed, not of correctness: a caller that skips it still gets the full list from catalogo,
// only with the parse falling on its own thread. Once it has finished, calling it again costs one
// atomic read.
QCoro::Task<> prepararCatalogo() {
    // Static because all calls of this coroutine share it, and atomic because they may come from
    // different threads. It says that the parse has finished, not that it has begun.
    static std::atomic<bool> lido{false};
    // Two callers that both arrive before the flag is set both go on to start a read. The text is
    // still parsed once, because the two meet at the static in catalogo and the second waits there
    // for the first.
    if (lido.load()) co_return;
    // Named values (see core/base/gcc12.h).
    auto leitura = json_fora::_fora(u"catalogo"_s, [] { catalogo(); });
    // The lambda drops the list it gets: the call is made for its effect on catalogo's static. The
    // await has to come before the flag is raised, or a second caller would return at once and
    // could meet an unfinished parse.
    co_await std::move(leitura);
    // Reached only when the read came back normally. If the await ends in an exception the flag
    // stays false, and the next call starts the read again.
    lido.store(true);
}

// Finds a tool by its exact name, capitals included, with a walk through the list. The pointer
// leads into catalogo's static list, so it stays valid for the life of the process and the caller
// must not delete it. The first match wins: two entries with one name would leave the second out
// of reach here, while especsDoCatalogo would still offer both.
const Ferramenta* ferramentaPor(const QString& nome) {
    for (const Ferramenta& f : catalogo())
        if (f.nome == nome) return &f;
    // Null is an ordinary answer, not an error: names with the mensagens_ or obsidian_ prefix, and
    // gerar_imagem, are dealt with further down but have no entry in kCatalogo. A caller has to
    // test the pointer before using it, as ferramentaTemEfeito does.
    return nullptr;
}

// Builds what the model sees of a reading tool in plan mode: the same name, a schema with tighter
// limits and a description of its own. especsDoCatalogo calls it for the names in
// ModoPlano::leituras(). The limits are told to the model through the schema; no call is checked
// against them here, so a number changed in this routine has to agree with the code that carries
// the call out.
FerramentaSpec _specDeLeituraPlano(const Ferramenta& f) {
    // A copy, because f belongs to the shared catalogue. Limits written into the original would
    // stay in force for later turns outside plan mode as well.
    Json parametros = f.parametros;
    // A schema without properties is left as it is. The pointer reaches into the local copy, so
    // the edits below land in parametros itself and are returned with it.
    if (Json* props = parametros.contains("properties") ? &parametros["properties"] : nullptr) {
        // Sets one schema rule on one parameter, and does nothing when the tool has no such
        // parameter. That is what lets the same six calls serve different tools. An existing rule
        // of that name is overwritten and the others stay: ler_arquivo's quantidade_linhas goes
        // from a maximum of 800 to 300 and keeps its minimum of 1.
        const auto limitar = [&](const char* chave, const char* regra, Json valor) {
            // contains has to come first: operator[] on a missing key would create it, and the
            // model would be shown a parameter the tool does not have.
            if (props->contains(chave) && (*props)[chave].is_object())
                (*props)[chave][regra] = std::move(valor);
        };
        // Traced for buscar_arquivos: limite drops from 500 to 100, regex may only be false, texto
        // is held to 256 characters and padrao_arquivo to 128. It has no quantidade_linhas and no
        // padrao, so those two calls pass without effect. For encontrar_arquivos only the padrao
        // rule applies, and caminho is not narrowed for any tool.
        limitar("quantidade_linhas", "maximum", 300);
        limitar("limite", "maximum", 100);
        // const leaves the parameter in the schema with a single allowed value, so a model that
        // writes regex: false out of habit still matches it. It goes with the description below,
        // which says that regular expressions are not available.
        limitar("regex", "const", false);
        // JSON Schema counts maxLength in characters, not bytes, so an accented letter uses up one
        // of the 256.
        limitar("texto", "maxLength", 256);
        limitar("padrao", "maxLength", 128);
        limitar("padrao_arquivo", "maxLength", 128);
    }
    QString descricao;
    // The catalogue's description is replaced, since it promises what plan mode lacks: images and
    // PDF in ler_arquivo, regular expressions in buscar_arquivos. The last branch takes any other
    // name and speaks of listing names with glob patterns. A further reading tool added to
    // ModoPlano::leituras() would get that text too, unless it is given a branch of its own here.
    if (f.nome == u"ler_arquivo")
        descricao =
            u"Modo Plano: lê somente texto/código do projeto capturado, até 400 KB e 300 linhas por página. "
            u"Não abre imagem/PDF, não gera prévia. Os números de linha não fazem parte do arquivo."_s;
    else if (f.nome == u"buscar_arquivos")
        descricao =
            u"Modo Plano: procura texto literal no projeto capturado; regex não está disponível. Busca "
            u"limitada e sem terminal."_s;
    else
        descricao =
            u"Modo Plano: lista nomes públicos relativos ao projeto capturado. Busca limitada, com padrões "
            u"*, ** e ?; sem terminal."_s;
    // The name is unchanged, so a call made from this spec is looked up and labelled like one made
    // outside plan mode. Like the descriptions in the catalogue, this text does not go through
    // idioma::t.
    return FerramentaSpec{f.nome, descricao, parametros};
}

// Lists the tools one turn may offer, in catalogue order. Each entry passes two filters, the
// conversation's mode and the permission for its capability, and then gets either its full spec or
// the plan-mode one. The list is built anew at each call, so a permission changed between two
// turns shows in the second. It can come out empty, which instrucaoDeFerramentas answers with an
// empty text.
QList<FerramentaSpec> especsDoCatalogo(Permissoes& permissoes, const Zona& zona, bool modoCodigo) {
    // Capabilities offered only in code mode. With the catalogue as written, a conversation
    // outside it is left with the agentes and navegador entries, for instance perguntar_a_pessoa
    // and ler_pagina. terminalSsh is in the set although no entry has it. A capability not named
    // here is offered in both modes, so a new one meant for code mode alone has to be added to
    // this set.
    static const QSet<Capacidade> soEmCodigo = {Capacidade::arquivos, Capacidade::aplicativos,
                                                Capacidade::controleAparelho, Capacidade::terminalLocal,
                                                Capacidade::terminalSsh};
    // Read once before the loop, so the whole list is built for one state of the zone.
    const bool plano = ModoPlano::ativo(zona);
    QList<FerramentaSpec> lista;
    for (const Ferramenta& f : catalogo()) {
        // Tested before the permission, so permissoes is not asked about a tool that the mode
        // already rules out.
        if (!modoCodigo && soEmCodigo.contains(f.capacidade)) continue;
        // Only negar hides a tool. With any other answer it stays in the list, so being offered
        // does not mean being authorised, and the instruction text tells the model that a use may
        // still be refused.
        if (permissoes.de(zona, f.capacidade) == Permissao::negar) continue;
        // Plan mode changes how the reading tools are described; it removes nothing by itself. A
        // tool outside leituras() keeps its full spec at this point, and whether it appears was
        // settled by the two tests above.
        if (plano && ModoPlano::leituras().contains(f.nome))
            lista << _specDeLeituraPlano(f);
        else
            lista << FerramentaSpec{f.nome, f.descricao, f.parametros};
    }
    return lista;
}

// Writes the part of the instructions that goes with the offered tools. Two optional paragraphs
// are prepared first, on delegating and on web search; then the text splits. With no tool from
// locais it is one paragraph on how to turn the tools on, otherwise the full rules and the working
// folder. Both endings append web and then delegacao. ferramentas should be the list the model
// receives, since the wording follows from the names in it.
QString instrucaoDeFerramentas(Projetos& projetos, const Zona& zona, const QList<FerramentaSpec>& ferramentas,
                               const std::optional<Projeto>& projeto) {
    // With no tools there are no instructions at all, and not even the working folder is
    // mentioned.
    if (ferramentas.isEmpty()) return {};
    // The specs are reduced to their names because each decision below is a test on a name. With a
    // set, the walk through locais costs one lookup per name instead of a pass over the specs each
    // time.
    QSet<QString> nomes;
    for (const FerramentaSpec& f : ferramentas)
        nomes.insert(f.nome);
    // Any one of these four is enough to bring in the delegation paragraph. They share the
    // capability agentes, so especsDoCatalogo keeps or drops them together, but a list narrowed in
    // some other way may hold only some of them.
    static const QStringList segundoPlano = {
        u"delegar_em_segundo_plano"_s, u"ver_trabalhos_em_segundo_plano"_s,
        u"orientar_trabalho_em_segundo_plano"_s, u"cancelar_trabalho_em_segundo_plano"_s};
    // Stays empty when none of the four is offered. The paragraph carries its own leading line
    // break, so it can be appended to either ending and leaves no blank line behind when it is
    // absent.
    QString delegacao;
    if (std::any_of(segundoPlano.cbegin(), segundoPlano.cend(),
                    [&](const QString& n) { return nomes.contains(n); }))
        delegacao =
            u"\n"_s +
            idioma::t(
                u"Quando houver uma frente independente e demorada, você pode delegá-la com "
                u"delegar_em_segundo_plano e continuar esta conversa sem esperar. O trabalhador herda o "
                u"motor, o projeto, os MCPs e as permissões deste chat; acompanhe, oriente ou cancele "
                u"pelas ferramentas correspondentes e nunca crie trabalho em segundo plano sem uma "
                u"tarefa concreta da pessoa."_s);
    // Follows the same pattern, with the line break inside the optional text. Only
    // pesquisar_internet counts: ler_pagina alone adds nothing, because the paragraph is about
    // searching before answering and brings in ler_pagina as the second step.
    QString web;
    if (nomes.contains(u"pesquisar_internet"_s))
        web =
            u"\n"_s +
            idioma::t(
                u"Quando a pergunta depender de informação atual, externa ou verificável, use "
                u"pesquisar_internet antes de responder. Cite na resposta as URLs que realmente sustentam "
                u"cada afirmação; se o trecho não bastar, use ler_pagina para conferir a fonte completa."_s);
    // Names that bring in the full rules about acting on the machine. The list is kept by hand and
    // goes by name, not by capability, so a tool added to kCatalogo has no say in the choice below
    // until it is written here too. A tool renamed there has to be renamed here as well, or it
    // silently stops counting.
    static const QStringList locais = {u"ler_arquivo"_s,
                                       u"escrever_arquivo"_s,
                                       u"editar_arquivo"_s,
                                       u"aplicar_patch"_s,
                                       u"linguagem_definicao"_s,
                                       u"linguagem_descricao"_s,
                                       u"linguagem_chamadas"_s,
                                       u"linguagem_diagnosticar"_s,
                                       u"linguagem_simbolos"_s,
                                       u"linguagem_referencias"_s,
                                       u"linguagem_renomear"_s,
                                       u"criar_planilha"_s,
                                       u"editar_planilha"_s,
                                       u"criar_documento"_s,
                                       u"editar_documento"_s,
                                       u"criar_apresentacao"_s,
                                       u"editar_apresentacao"_s,
                                       u"remover_arquivo"_s,
                                       u"listar_pasta"_s,
                                       u"encontrar_arquivos"_s,
                                       u"buscar_arquivos"_s,
                                       u"abrir_no_aparelho"_s,
                                       u"ver_aparelho"_s,
                                       u"controlar_aparelho"_s,
                                       u"rodar_comando"_s,
                                       u"validar_projeto"_s,
                                       u"rodar_em_segundo_plano"_s,
                                       u"ver_tarefas"_s,
                                       u"parar_tarefa"_s};
    // One hit is enough, and any_of stops at it. How many tools are found, and which, makes no
    // difference: the rules are the same text whether a single file tool is on offer or commands
    // can be run as well.
    const bool algumLocal =
        std::any_of(locais.cbegin(), locais.cend(), [&](const QString& n) { return nomes.contains(n); });
    // Ends here for a list with no name from locais. Offered only pesquisar_internet and
    // ler_pagina, the model gets this one paragraph followed by the web one. The rules on files
    // and the working folder are left out, since no tool in such a list is one they speak of.
    if (!algumLocal)
        return idioma::t(u"Nesta conversa você não tem as ferramentas de mexer em arquivo nem de rodar "
                         u"comando — ela "
                         u"está no modo conversa. Se a pessoa pedir algo que precise disso, não recuse seco "
                         u"nem invente "
                         u"que não dá: responda o que dá para responder e diga, em uma linha e sem "
                         u"maiúsculas, que o "
                         u"botão \"Código\" na barra de escrever liga as ferramentas para esta conversa."_s) +
               web + delegacao;
    // Each element is one paragraph and one argument to idioma::t. Neighbouring literals are
    // joined into one string, so the breaks between them mean nothing, but the commas do: without
    // one, two paragraphs would be passed to t as a single text. Tool names such as aplicar_patch
    // and validar_projeto are written into the prose, so renaming one in kCatalogo means changing
    // it here too.
    static const char16_t* const paragrafos[] = {
        u"Você não está só conversando: pode agir na máquina desta pessoa com as ferramentas que recebeu. "
        u"Use-as em "
        u"vez de pedir que ela leia, cole ou rode as coisas por você — e depois conte, em uma linha, o que "
        u"fez.",
        u"Antes de dizer que terminou, confira o retorno de cada ferramenta e rode o teste adequado. Se algo "
        u"falhar, "
        u"releia o erro, corrija e tente de outra forma segura; nunca apresente tentativa, raciocínio ou "
        u"arquivo não "
        u"testado como trabalho concluído.",
        u"Para alterações intencionais no código, use aplicar_patch, escrever_arquivo, editar_arquivo ou "
        u"remover_arquivo; o aplicativo cria um checkpoint antes da primeira mudança. Não use "
        u"redirecionamento, sed, "
        u"rm ou scripts no terminal para editar, porque essas mudanças não podem ser desfeitas com "
        u"segurança. Use o "
        u"terminal para verificar, testar e compilar.",
        u"Para alterações relacionadas em um ou mais arquivos, prefira aplicar_patch: o lote inteiro é "
        u"validado antes "
        u"da primeira gravação. buscar_arquivos usa ripgrep (rg) para localizar texto; ele não substitui o "
        u"runtime "
        u"nem serve para executar ou validar código. Para conferir o resultado, prefira validar_projeto: ele "
        u"usa os "
        u"testes, lint, análise ou build declarados pela linguagem do próprio projeto. Um validador "
        u"descartável em "
        u".lumora/tmp é último recurso: ajuste-o no máximo uma vez e, se continuar divergindo do arquivo "
        u"real, "
        u"descarte-o em vez de entrar num ciclo de edição e execução.",
        u"Prefira os testes, lint e build que já existem no projeto. Se precisar criar um arquivo apenas "
        u"para uma "
        u"verificação descartável, coloque-o em .lumora/tmp e remova-o depois do teste; nunca apague um "
        u"teste "
        u"existente ou um arquivo que a pessoa pediu para entregar.",
        u"Arquivo NOVO nasce DENTRO da pasta de trabalho. Nunca escreva na pasta pessoal do usuário "
        u"(C:\\Users\\..., "
        u"Documentos, Área de Trabalho, ~) a não ser que ele peça aquele lugar com todas as letras: um "
        u"arquivo criado "
        u"fora do projeto some da vista da pessoa e ela não vai achar. Caminho relativo é resolvido a partir "
        u"da pasta "
        u"de trabalho, então `index.html` já basta. Cada uso passa pela permissão do dono e pode ser "
        u"recusado: quando "
        u"isso acontecer, diga o que ficou faltando e siga sem tentar contornar.",
        u"O que você descobrir sobre este projeto e valer para depois — uma decisão e o porquê dela, uma "
        u"armadilha "
        u"que custou tempo, o comando que finalmente funcionou — anote em `.lumora/NOTAS.md` na pasta de "
        u"trabalho, "
        u"acrescentando ao que já estiver lá. A conversa acaba e leva o contexto junto; o arquivo fica e "
        u"volta "
        u"sozinho na próxima. Não anote o óbvio nem o que o código já diz: anote o que você teria gostado de "
        u"saber "
        u"antes de começar.",
    };
    // The array above holds the source texts, and the translation is asked for on each call, not
    // stored. The seven paragraphs are joined with six line breaks; the break before the working
    // folder is added by the return below.
    QStringList texto;
    for (const char16_t* p : paragrafos)
        texto << idioma::t(QString::fromUtf16(p));
    // A vanished project folder is named as such, never swapped for the home folder.
    const QString pasta =
        projeto && projeto->remoto() ? projeto->usuario + u'@' + projeto->host + u':' + projeto->caminho
        : !zona.cercaDaSinapse && projeto && projetos.pastaSumiu(*projeto)
            ? projeto->caminho.trimmed() + u' ' + idioma::t(u"(esta pasta não existe mais)"_s)
            : projetos.pastaDeTrabalhoDe(zona, projeto);
    // pasta was picked in order. A remote project is shown as user, host and path, for example
    // dev@servidor:/app, and pastaSumiu is not asked about it. Next, unless zona.cercaDaSinapse is
    // set, a project whose folder is gone keeps its path with a note beside it. Otherwise, a turn
    // without a project included, the answer is pastaDeTrabalhoDe's. The line matters to the rules
    // before it, which tell the model that relative paths start at this folder.
    return texto.join(u'\n') + u'\n' + idioma::t(u"Pasta de trabalho:"_s) + u' ' + pasta + web + delegacao;
}

// Answers false for the two tools filed under controleAparelho and true for any other name, even
// one the catalogue does not know, so true does not prove that a tool exists. especsDoCatalogo
// filters by mode and permission and does not consult this, so a caller that needs both answers
// has to apply both.
bool ferramentaDisponivelNestaPlataforma(const QString& nome) {
    return nome != u"ver_aparelho" && nome != u"controlar_aparelho";
}

// Tells by name alone whether a tool changes something. The two prefixed families are settled
// first, as they have no catalogue entries to look up; then comes the escreve flag; a name found
// nowhere counts as a change. So ler_arquivo gives false, git_commit true, and gerar_imagem, which
// has no entry, also true.
bool ferramentaTemEfeito(const QString& nome) {
    // Inside this family the writers are the ones listed: mensagens_enviar and mensagens_rascunhar
    // are effects, and another mensagens_ name is a read. That is the reverse of the rule for
    // unknown names below, so a new mensagens_ tool that changes something must be added here.
    if (nome.startsWith(u"mensagens_")) return nome == u"mensagens_enviar" || nome == u"mensagens_rascunhar";
    // CofreObsidian decides for its own tools, and its answer is final: the catalogue is not
    // consulted for these names.
    if (nome.startsWith(u"obsidian_")) return CofreObsidian::escreve(nome);
    // No entry in kCatalogo starts with either prefix, so the two tests above hide none of them. A
    // new entry named that way would never have its escreve flag read here.
    if (const Ferramenta* f = ferramentaPor(nome)) return f->escreve;
    // Doubt counts as an effect. Answering false for a remote or misspelt name would let a change
    // go by as if it were a read.
    return true;
}

// Refines the answer by name with the arguments of one call. It can only turn an effect into a
// read, never the other way round: what ferramentaTemEfeito calls a read is settled at the first
// line. This is the one to ask when the call is known; the other serves when there is only a name.
bool chamadaTemEfeito(const PedidoFerramenta& pedido) {
    if (!ferramentaTemEfeito(pedido.nome)) return false;
    // rodar_comando is the one tool whose arguments are examined. Others that run something, such
    // as rodar_em_segundo_plano or validar_projeto, remain effects whatever they are given, and so
    // does consultar_banco, though its description admits only reading queries.
    if (pedido.nome != u"rodar_comando") return true;
    // Only a command line the classifier proves read-only is a read; anything it cannot
    // parse with certainty stays an effect.
    const Json* comando = json::campo(pedido.argumentos, "comando");
    // Three things must hold together for a read: the argument is there, it is a string, and the
    // classifier accepts it. A call without comando, or with a number or a list in it, therefore
    // counts as an effect, and somenteLeitura is not reached for it.
    return !(comando && comando->is_string() && ComandoDeConsulta::somenteLeitura(json::qs(*comando)));
}

// ---- Labels

QString rotuloEmCurso(const PedidoFerramenta& p) {
    // Gives the line shown while a call is running, such as "Validando projeto". The chain
    // compares exact names, so at most one test matches and the order of the lines carries no
    // meaning. It works from the name and arguments of the call alone and needs no catalogue
    // entry; a name without a line of its own ends at the last return.
    const QString& n = p.nome;
    // The verb goes through idioma::t and the target does not, being a path, an id or a text from
    // the call. comAlvo puts a space between them even when the argument is missing:
    // encontrar_arquivos without padrao gives the verb and a trailing space, not an error.
    auto verbo = [](const char16_t* v) -> QString { return idioma::t(QString::fromUtf16(v)); };
    // A named result type: a deduced one would keep a string builder over temporaries.
    auto comAlvo = [&](const char16_t* v, const QString& alvo) -> QString { return verbo(v) + u' ' + alvo; };
    // Worked out once for all the branches that name a file. When the call has no caminho, the
    // text handed to _base is empty; tools without that parameter have branches that do not touch
    // the value.
    const QString caminho = _base(argumentoTexto(p, "caminho"));
    if (n == u"ler_arquivo") return comAlvo(u"Lendo", caminho);
    if (n == u"escrever_arquivo") return comAlvo(u"Gravando", caminho);
    if (n == u"editar_arquivo") return comAlvo(u"Editando", caminho);
    // A patch has no single caminho to show: the paths sit inside the items of alteracoes, and
    // there may be several. The label is therefore the verb phrase alone.
    if (n == u"aplicar_patch") return verbo(u"Aplicando alterações");
    // The creating tools for spreadsheets, documents and presentations say only what kind of thing
    // is being made, although the call has a caminho; their editing counterparts add the file to
    // the phrase.
    if (n == u"criar_planilha") return verbo(u"Criando planilha");
    if (n == u"editar_planilha") return comAlvo(u"Editando planilha", caminho);
    if (n == u"criar_documento") return verbo(u"Criando documento");
    if (n == u"editar_documento") return comAlvo(u"Editando documento", caminho);
    if (n == u"criar_apresentacao") return verbo(u"Criando apresentação");
    if (n == u"editar_apresentacao") return comAlvo(u"Editando apresentação", caminho);
    if (n == u"remover_arquivo") return comAlvo(u"Removendo", caminho);
    // The target here is not a file: the search tools show what is being looked for, padrao for
    // encontrar_arquivos and texto for buscar_arquivos. The optional caminho that both accept does
    // not appear in the label.
    if (n == u"encontrar_arquivos") return comAlvo(u"Procurando", argumentoTexto(p, "padrao"));
    if (n == u"listar_pasta") return comAlvo(u"Listando", caminho);
    if (n == u"buscar_arquivos") return comAlvo(u"Buscando por", argumentoTexto(p, "texto"));
    // consulta is free text written by the model and can be of any length, so it passes through
    // cortarRotulo before it is shown.
    if (n == u"pesquisar_internet")
        return comAlvo(u"Pesquisando", cortarRotulo(argumentoTexto(p, "consulta")));
    if (n == u"ver_navegador_aberto") return verbo(u"Lendo a aba aberta no Lumora");
    // alvo may be a web address or a project path, and both go through _base, the same way as a
    // caminho.
    if (n == u"abrir_no_aparelho") return comAlvo(u"Abrindo", _base(argumentoTexto(p, "alvo")));
    if (n == u"ver_aparelho") return verbo(u"Lendo a tela do aparelho");
    // The action is shown as the schema's own word, untranslated, after the translated phrase:
    // "Controlando o aparelho: clicar". The texto argument, which may hold what is being typed, is
    // not put in the label.
    if (n == u"controlar_aparelho")
        return verbo(u"Controlando o aparelho") + u": "_s + argumentoTexto(p, "acao");
    // A command line can be long or span several lines, so what the label shows of it is left to
    // resumirComando.
    if (n == u"rodar_comando") return comAlvo(u"Executando", resumirComando(argumentoTexto(p, "comando")));
    // Which validators will run is found out by the tool itself, so the call names no target to
    // show. The nivel argument is left out of the label.
    if (n == u"validar_projeto") return verbo(u"Validando projeto");
    if (n == u"delegar_em_segundo_plano") {
        // titulo is optional in the schema, so its absence is expected and a general phrase takes
        // its place. With "Testes" the label is "Delegando Testes"; without a title it is
        // "Delegando trabalho em segundo plano". Verb and phrase are translated separately and
        // then put side by side, so they have to read well together in each language.
        const QString titulo = argumentoTexto(p, "titulo");
        return comAlvo(u"Delegando", titulo.isEmpty() ? verbo(u"trabalho em segundo plano") : titulo);
    }
    // An id may come with the call, to open a single worker, but it is not shown: the label is the
    // same for one as for all.
    if (n == u"ver_trabalhos_em_segundo_plano") return verbo(u"Consultando trabalhadores");
    // The worker is shown by its id, since the call carries nothing else that names it;
    // orientacao, the text sent to it, stays out.
    if (n == u"orientar_trabalho_em_segundo_plano") return comAlvo(u"Orientando", argumentoTexto(p, "id"));
    if (n == u"cancelar_trabalho_em_segundo_plano") return comAlvo(u"Cancelando", argumentoTexto(p, "id"));
    // gerar_imagem has no entry in kCatalogo, yet calls by that name are labelled here. The labels
    // cover names a call may carry, not only those the catalogue offers.
    if (n == u"gerar_imagem") return verbo(u"Gerando imagem");
    if (n == u"capturar_pagina_local") return verbo(u"Capturando página local");
    // Speaks to the person, because the call goes on until they answer. The question itself is not
    // repeated in the label.
    if (n == u"perguntar_a_pessoa") return verbo(u"Esperando sua resposta");
    if (n == u"editar_notebook") return comAlvo(u"Editando notebook", caminho);
    // Catalogue tools without a line above also end here, among them the git_ and linguagem_ ones:
    // git_commit shows as "Usando git_commit". A new tool therefore needs no label of its own to
    // be shown, but until it has one the person sees its internal name.
    return comAlvo(u"Usando", n);
}

// Makes a readable label from a raw tool name. Runs of symbols become one space, the ends are
// trimmed and the first letter is raised: "listar_meus-itens" gives "listar meus itens" and then
// "Listar meus itens". Capitals inside a name are kept and words run together are not split, so
// "listarItens" becomes "ListarItens". Only the fallback text goes through idioma::t.
QString rotuloDeFerramentaRemota(const QString& nome) {
    // Keeps ASCII letters, digits and the range U+00C0 to U+00FF, where the accented letters of
    // Portuguese are, so "ação" survives whole. A letter beyond that range is treated as a
    // separator. The underscore is not in the class and becomes a space as well. Static, so the
    // pattern is set up once.
    static const QRegularExpression outros(u"[^A-Za-z0-9\\x{00C0}-\\x{00FF}]+"_s);
    QString t = nome.trimmed();
    t.replace(outros, u" "_s);
    // Needed a second time: the first trim saw only the original name, and a leading or trailing
    // symbol has since become a space. "_buscar_" is " buscar " at this point, and without the
    // trim the character raised below would be the space, leaving the word in lower case.
    t = t.trimmed();
    // Reached by an empty name and by one made only of symbols: "---" shrinks to a single space
    // and then to nothing.
    if (t.isEmpty()) return idioma::t(u"Ferramenta da ZU"_s);
    // t is not empty here, so left(1) has a character to raise. For a one-letter name mid(1) is
    // empty and adds nothing.
    return t.left(1).toUpper() + t.mid(1);
}

} // namespace ferramentas
