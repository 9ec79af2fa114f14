#pragma once

// The "Abrir com" menu of a page or a local file, under the control that was used: the
// application's own preview ("Navegador do Lumora", unless the caller is that preview), the
// default browser ("Navegador padrão") and every installed browser, the last choice marked;
// for a file also "Abrir pasta" and "Copiar caminho". A local file reaches a browser only as
// its loopback address on the preview server (token-checked), never as a file address, so a
// page cannot read the person's other files.

#include "core/app_state/servicos.h"
#include "core/documentos/navegadores_instalados.h"
#include "ui/base/menu_com_secoes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

class QWidget;

namespace abrir_com {

// What the menu reads and drives: the current project and the local account (a choice made
// after either changed does nothing), the last choice, and the preview server a file goes
// through.
struct ServicosDoAbrirCom {
    Projetos& projetos = servicos::projetos();
    Store& loja = servicos::store();
    ServidorPrevia& previa = servicos::servidorPrevia();
    // The permissions a browser, the folder and the own preview pass first.
    Permissoes& permissoes = servicos::permissoes();
    // What the previews read of this process: the project that holds a file.
    AnfitriaoDaPrevia& anfitriaoDaPrevia = servicos::anfitriaoDaPrevia();
};

// The values of the items: "lumora", "navegadorPadrao", a browser's id, "pasta", "copiar".
// The first section is titled "Abrir com"; the item whose value is `lembrado` is marked; the
// second section (untitled) is there only `comCaminho`.
QList<SecaoDoMenu> secoes(const QList<NavegadorInstalado>& navegadores, const QString& lembrado, bool permitirLumora,
                          bool comCaminho);

// Shows the menu for a "file", http or https address (`caminho`, when not empty, is the local
// file) and carries out the choice: a file that does not exist gets "O arquivo não existe
// ainda"; a browser, the folder and the own preview pass their permission door first; a file
// is served from `raizProjeto` (else the folder served for it) with `conteudoAtual` as its
// unsaved text; a successful browser or preview choice is remembered ("ultimo_abrir_com").
// A failed browser says "Não consegui abrir o navegador.", any other failure "Não consegui
// abrir a prévia". A choice made after the screen, the local account or the current project
// changed does nothing. Answers whether something was opened or done.
QCoro::Task<bool> mostrarAbrirCom(QWidget* contexto, QUrl uri, QString caminho, std::optional<QString> raizProjeto,
                                  bool permitirLumora, std::optional<QString> conteudoAtual,
                                  ServicosDoAbrirCom servicos = {});

} // namespace abrir_com
