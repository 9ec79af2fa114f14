#pragma once

// The project panel: the files of a project's root folder, wherever the project lives
// (this computer, an SSH server, a paired device), with the reason when they cannot be
// read, and for a local project the quick search over its index ("Abrir rapidamente"),
// whose chosen file opens in the desktop's application for it. For a local project the
// chosen file can also be run or tested as a background task in the project folder (test
// files are marked in the list), its code problems asked of its language server, and the
// project opened at it in an installed code editor. It asks to be closed through `fechar`.

#include "core/lsp/ides_externas.h"
#include "core/projetos/projeto.h"
#include "core/projetos/resumo_de_testes.h"
#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QDialog;
class QLabel;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace projeto_painel {

// The project chooser: a drop-down (370 wide, at most 410 high) anchored at `contexto` with
// the registered projects, "Nenhum projeto" and a folder of this computer. Completes once
// the choice was acted on: a project becomes the current one, "Nenhum projeto" closes the
// current one, a new folder is registered and opened. Nothing happens when the local
// account changed meanwhile.
// "Nova conexão SSH" connects the terminal of the open conversation through the SSH form and
// then lets the person pick the folder on that server to open as the project.
// The kind of places the chooser offers: every one; those not on an SSH server (with
// "Adicionar pasta deste aparelho"); SSH ones only (titled "Selecionar conexão", with
// "Nova conexão SSH").
enum class FiltroDoSeletorProjeto { todos, local, remoto };
// The projects of `projetos` the filter admits, in their order.
QList<Projeto> projetosDoSeletor(const QList<Projeto>& projetos, FiltroDoSeletorProjeto filtro);
QCoro::Task<> escolherProjeto(QWidget* contexto, FiltroDoSeletorProjeto filtro = FiltroDoSeletorProjeto::todos,
                              SessaoDaConta& sessao = servicos::sessaoDaConta());
// A folder of this computer chosen in the system's picker becomes a registered, current
// local project (a name already taken by another folder gets " (2)", " (3)"…).
QCoro::Task<> abrirNovoProjetoLocal(QWidget* contexto);
// The SSH form for the open conversation's terminal, then the folder picked on the server it
// reached (the picker starts at "/home/<user>"); the folder becomes the current SSH project. Nothing when
// the form did not connect, the folder was not given or the context left the screen.
QCoro::Task<> abrirNovaConexaoSsh(QWidget* contexto, SessaoDaConta& sessao = servicos::sessaoDaConta());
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

    // The chosen file (relative to the project), empty for none or a folder.
    QString arquivoEscolhido() const;
    // Runs the chosen file, or its tests, as a background task in the project folder.
    QCoro::Task<> executar(bool comoTeste);
    // Asks the file's language server for its code problems and lists them.
    QCoro::Task<> diagnosticar();
    // Opens the project at the chosen file in the editor.
    void abrirNoEditor(const IdeExterna& editor);
    const QList<IdeExterna>& editores() const { return _editores; }
    // Editor detections still running (they outlive a closed panel until their programs answer).
    static int deteccoesEmCurso();
    QListWidget* problemas() const { return _problemas; }
    // Test-only: stands in for the editors found on this computer.
    void definirEditoresParaTeste(QList<IdeExterna> editores);
    // Puts the project memory's indicator under the project's path (the panel takes it).
    void mostrarIndicadorDeMemoria(QWidget* indicador);

Q_SIGNALS:
    void fechar();
    // The listing arrived (or failed).
    void carregado();
    // The quick search's dialog is shown; a file it chose was handed to the desktop.
    void buscaRapidaAberta(QDialog* dialogo);
    void arquivoAberto(QString caminho);
    // A run or test of the chosen file started as the task with this id.
    void tarefaIniciada(QString id);
    // The code problems arrived (or the query failed).
    void diagnosticado();

private:
    QCoro::Task<> _carregar();
    QCoro::Task<> _detectarEditores();
    void _mostrarEstado(const QString& texto);
    void _atualizarAcoes();
    Projeto _projeto;
    QListWidget* _lista;
    QLabel* _estado;
    QWidget* _acoes = nullptr;
    QToolButton* _executar = nullptr;
    QToolButton* _testar = nullptr;
    QToolButton* _diagnosticar = nullptr;
    QToolButton* _editor = nullptr;
    QListWidget* _problemas = nullptr;
    QList<IdeExterna> _editores;
    QVBoxLayout* _lugarDaMemoria = nullptr;
};
