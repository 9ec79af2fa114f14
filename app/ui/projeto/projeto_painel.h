#pragma once

// The project panel: the files of a project's root folder, wherever the project lives
// (this computer, an SSH server, a paired device), with the reason when they cannot be
// read, and for a local project the quick search over its index ("Abrir rapidamente"),
// whose chosen file opens in the desktop's application for it. It asks to be closed
// through `fechar`.

#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QDialog;
class QLabel;
class QListWidget;

namespace projeto_painel {

// The project chooser: a drop-down (370 wide, at most 410 high) anchored at `contexto` with
// the registered projects, "Nenhum projeto" and a folder of this computer. Completes once
// the choice was acted on: a project becomes the current one, "Nenhum projeto" closes the
// current one, a new folder is registered and opened. Nothing happens when the local
// account changed meanwhile.
QCoro::Task<> escolherProjeto(QWidget* contexto);
// Test-only: stands in for the system's folder picker (answers the chosen folder, or an
// empty text when the person gave up).
void definirSeletorDePastaParaTeste(std::function<QString(QWidget*)> seletor);

} // namespace projeto_painel

class ProjetoPainel : public QWidget {
    Q_OBJECT
public:
    explicit ProjetoPainel(Projeto projeto, QWidget* pai = nullptr);
    QListWidget* lista() const { return _lista; }
    QLabel* estado() const { return _estado; }
    // Opens the quick search (local projects only); completes when it closed or failed.
    QCoro::Task<> abrirBuscaRapida();

Q_SIGNALS:
    void fechar();
    // The listing arrived (or failed).
    void carregado();
    // The quick search's dialog is shown; a file it chose was handed to the desktop.
    void buscaRapidaAberta(QDialog* dialogo);
    void arquivoAberto(QString caminho);

private:
    QCoro::Task<> _carregar();
    Projeto _projeto;
    QListWidget* _lista;
    QLabel* _estado;
};
