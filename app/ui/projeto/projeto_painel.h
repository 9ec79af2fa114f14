#pragma once

// The project panel: the files of a project's root folder, wherever the project lives
// (this computer, an SSH server, a paired device), with the reason when they cannot be
// read, and for a local project the quick search over its index ("Abrir rapidamente"),
// whose chosen file opens in the desktop's application for it. For a local project the
// chosen file can also be run or tested as a background task in the project folder (test
// files are marked in the list), its code problems asked of its language server, and the
// project opened at it in an installed code editor. It asks to be closed through `fechar`.

#include "core/app_state/servicos.h"
#include "core/lsp/ides_externas.h"
#include "core/lsp/observacao_ide.h"
#include "core/projetos/projeto.h"
#include "core/terminal/resumo_de_testes.h"
#include "ui/projeto/servicos_do_projeto.h"

#include "core/documentos/previa.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "ui/projeto/acoes_do_item.h"
#include "ui/projeto/modelo_da_arvore.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class EditorDeArquivo;
struct ConfiguracaoExecucaoProjeto;
class QDialog;
class QLineEdit;
class QLabel;
class QListView;
class QListWidget;
class QModelIndex;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace projeto_painel {

// The one identity of "the same place" for the panel, the chooser and the terminal check:
// the place kind, then for an SSH place its host, user, port and path, for the others their
// path and owner, joined with "|"; empty for none. Two projects with the same identity are
// the same tree.
QString identidade(const std::optional<Projeto>& projeto);
// Same place (same identity); false when the first is none.
bool mesmoProjeto(const std::optional<Projeto>& a, const Projeto& b);
// A terminal connected to that host, user and port serves the SSH project: all three equal
// the project's exactly (a port 2222 is not port 22, "Ana" is not "ana").
bool terminalServeAoProjeto(bool conectado, const QString& host, int porta, const Projeto& projeto,
                            const QString& usuario);
// Consecutive groups of 3 (the last may be shorter).
QList<QStringList> emGrupos(const QStringList& lista);
// The signature of a conversation's observed mission changes: the promotion state of its
// latest execution, "|", then each change as "<kind>:<path>", joined with "|".
QString assinaturaDaMissao(const QString& estadoDaPromocao, const QList<MudancaObservada>& mudancas);
inline constexpr int kAtrasoDaRecargaMs = 320;
// Folders the tree never shows, nor anything below them (a file of that name shows).
bool pastaOcultaNaArvore(const QString& nome);
inline constexpr int kMaisAdiantadas = 12;
// A registry error's text without its leading "Exception: ".
QString semExcecao(QString texto);
// External editors and the system's file manager apply: a project of this computer, of this
// device, whose folder exists now.
bool podeAbrirEmIde(const Projeto& projeto, const Projetos& projetos = servicos::projetos());
// The "Abrir em" menu at the bottom-left corner of `ancora`: "Abrir pasta no sistema" (value
// "pasta-sistema") then one entry per editor (its id, key "ide-" + id); none when dismissed
// or when the anchor has no laid-out box.
QCoro::Task<std::optional<QString>> escolherIdeDoProjeto(QWidget* ancora, QList<IdeExterna> editores);

// The project chooser: a drop-down (370 wide, at most 410 high) anchored at `contexto` with
// the recent projects the filter admits (a search from 7 of them on; archived ones behind
// "Arquivados"; the current one marked by its place; a row whose folder is missing does not
// open, its menu offers "Localizar…" and "Remover da lista"), then "Novo projeto", "Pasta de
// outro aparelho meu", "Nova conexão SSH" and "Trabalhar sem projeto" as the filter allows.
// Completes once the choice was acted on. Nothing happens when the local account changed
// meanwhile. "Nova conexão SSH" connects the terminal of the open conversation through the
// SSH form and then lets the person pick the folder on that server to open as the project.
// The kind of places the chooser offers: every one; those not on an SSH server; SSH ones
// only (titled "Selecionar conexão", with only "Nova conexão SSH").
enum class FiltroDoSeletorProjeto { todos, local, remoto };
// Where the project lives, shown under its name: "SSH · <host>" (" · Nuvem" for the cloud's
// own), "Outro aparelho" for a paired device's folder, "Neste aparelho", else its owner.
QString origemDoProjeto(const Projeto& projeto, const Projetos& projetos = servicos::projetos());
// The chooser's search: the trimmed, lower-cased text is in the project's name, path, host,
// user and origin joined with spaces (an empty search keeps every project).
bool projetoNoFiltroDaBusca(const Projeto& projeto, const QString& busca);
// The projects of `projetos` the filter admits, in their order.
QList<Projeto> projetosDoSeletor(const QList<Projeto>& projetos, FiltroDoSeletorProjeto filtro);
// `lista` tells the archived projects and forgets a removed connection.
QCoro::Task<> escolherProjeto(QWidget* contexto,
                              FiltroDoSeletorProjeto filtro = FiltroDoSeletorProjeto::todos,
                              ServicosDoSeletorDeProjeto servicos = {});
// A folder of this computer chosen in the system's picker becomes a registered, current
// local project (a name already taken by another folder gets " (2)", " (3)"…).
QCoro::Task<> abrirNovoProjetoLocal(QWidget* contexto, ServicosDoSeletorDeProjeto servicos = {});
// The SSH form for the open conversation's terminal, then a panel (520 × 250) asking for the
// folder on the server it reached ("/home/<user>" offered; its folder button picks one on the
// server itself); the folder becomes the current SSH project, named after its last segment
// ("/" for the root). Nothing when the form did not connect, the panel was cancelled, the path
// was blank or the context left the screen.
QCoro::Task<> abrirNovaConexaoSsh(QWidget* contexto, ServicosDoSeletorDeProjeto servicos = {});
// Points a local project of this device at the folder it moved to, after the system's
// folder picker: refused with "Aguarde o trabalho terminar para localizar a pasta." while
// work of the project runs, and dropped when the local account changed or the work started
// meanwhile (the registry asks again right before it writes).
QCoro::Task<> localizarPastaDoProjeto(QWidget* contexto, Projeto projeto,
                                      ServicosDoSeletorDeProjeto servicos = {});
// The name a folder on a server opens under: its last non-empty segment ("/srv/app/" gives
// "app"), the whole path when it has none ("/" stays "/").
QString nomeDaPastaRemota(const QString& caminho);
// Test-only: stands in for the system's folder picker (answers the chosen folder, or an
// empty text when the person gave up).
void definirSeletorDePastaParaTeste(std::function<QString(QWidget*)> seletor);

} // namespace projeto_painel

class ProjetoPainel : public QWidget {
    Q_OBJECT
public:
    // It follows the mission of the open conversation of `servicos` when that is the panel's own.
    explicit ProjetoPainel(Projeto projeto, QWidget* pai = nullptr, ServicosDoProjeto servicos = {});
    // The panel of a conversation: its files open in that conversation's viewer tabs, and it
    // follows the conversation's mission changes.
    ProjetoPainel(Projeto projeto, const QString& conversaId, QWidget* pai = nullptr,
                  ServicosDoProjeto servicos = {});
    ~ProjetoPainel() override;
    // The tree as rows of a model (see modelo_da_arvore): a folder's entries under it, indented,
    // while it is expanded. Each row holds its path relative to the project (Qt::UserRole),
    // whether it is a folder (+1), a test file (+2), its full path (+3) and its depth (+4).
    QListView* lista() const { return _lista; }
    ModeloDaArvore* modelo() const { return _modelo; }
    // The tree's rows now.
    int quantidadeDeLinhas() const;
    // The row showing that path (invalid when none does).
    QModelIndex indiceDe(const QString& caminho) const;
    // A filter typed is being worked out on a worker (the rows show it once it is).
    bool filtrando() const { return _filtrando; }
    // Expands a folder (listing it when its entries are not known yet) or folds it.
    QCoro::Task<> alternarPasta(QString caminho);
    // Opens a file of the project in the conversation's viewer and shows the viewer: a file
    // of this computer as itself (links followed only inside the project and the fence), a
    // server's or another device's as its text, or a temporary copy for a picture or document.
    QCoro::Task<> abrirArquivo(QString caminho);
    // Lists the root and every expanded folder again, one after the other, keeping the tree's
    // shape; applied only when all were read and the project shown is still the same.
    QCoro::Task<> recarregarArvorePreservando();
    // Clears the tree and lists the root again.
    QCoro::Task<> recarregarRaiz();
    const QStringList& expandidas() const { return _expandidas; }
    const QHash<QString, QList<arquivos_do_projeto::ItemArquivo>>& filhos() const { return _filhos; }
    const QSet<QString>& adiantadas() const { return _adiantadas; }
    bool recargaPendente() const;
    bool carregando() const { return _carregando; }
    // Prefetches still running.
    int adiantamentosEmCurso() const { return _adiantando; }
    QLabel* estado() const { return _estado; }
    // Opens a file of the project in the panel's editor (asking first when the open one has
    // unsaved changes): beside the explorer from 720 px of body, alone when narrower.
    QCoro::Task<> editarArquivo(QString caminho);
    EditorDeArquivo* editor() const { return _edicao; }
    // Shows that folder in the tree: every level from the root down expanded (listing those
    // not known yet), the filter emptied; a body narrower than 720 px leaves the editor
    // (asking first about unsaved changes).
    QCoro::Task<> navegarParaPasta(QString pasta);
    QWidget* explorador() const { return _explorador; }
    QWidget* corpo() const { return _corpo; }
    QWidget* divisorDoExplorador() const { return _divisor; }
    QLineEdit* filtro() const { return _filtro; }
    QLabel* vazio() const { return _vazio; }
    // The screen that takes the explorer's place when a listing failed.
    QWidget* telaDeErro() const { return _telaDeErro; }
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

    // ---- Item menu, file actions and item operations (projeto_painel_itens.cpp)
    // A file change is running: the panel offers no changing action until it ends.
    bool ocupado() const { return _ocupado; }
    // No change running and the files door set to allow.
    bool podeEditar() const;
    // The item menu's entries for a row (a row of the tree, not the inline name row).
    QList<acoes_do_item::EntradaDoMenuDoItem> opcoesDaLinha(const QModelIndex& linha) const;
    // Opens the row's menu at `global` and carries out the choice, unless the project or the
    // local account changed while it was open.
    QCoro::Task<> abrirMenuDaLinha(QModelIndex linha, QPoint global);
    // Carries out one menu choice on the entry at that path (the anchor is the control that
    // asked, for the menus and choosers it opens).
    QCoro::Task<> acaoItem(QString caminho, acoes_do_item::AcaoItem acao, QWidget* ancora = nullptr);
    // Saves a copy of the file on this device through the system's save dialog: a local file
    // as itself, a server's or another device's from a private copy removed afterwards.
    QCoro::Task<> baixarItem(QString caminho);
    // Previews a page: a local file through the preview server (with the editor's unsaved
    // text in its place when `alterado`), else from a preview file written from `conteudo` or
    // the file's text; PHP only for a local project.
    QCoro::Task<> abrirPreviaDoArquivo(QString caminho, DestinoPrevia destino,
                                       std::optional<QString> conteudo = {}, bool alterado = false,
                                       QWidget* ancora = nullptr);
    // The editor's open page, with its current text, at `destino`.
    QCoro::Task<> testarArquivo(DestinoPrevia destino, QWidget* ancora);
    // The "Abrir em" menu at `ancora`, then the chosen editor on the project (at `arquivo`, else
    // at the editor's open file) or the folder in the system.
    QCoro::Task<> abrirEmIde(QWidget* ancora, std::optional<QString> arquivo = {});
    void abrirPastaNoSistema();
    // Starts naming a new file or folder at the top of `pasta` (listing it first when needed).
    QCoro::Task<> iniciarCriacao(QString pasta, bool ehPasta);
    void iniciarRenomear(QString caminho);
    // Enter or "Confirmar" on the inline name row.
    QCoro::Task<> confirmarEdicao();
    void cancelarEdicao();
    // The inline name row's field, none while no name is being edited.
    QLineEdit* campoDoNome() const;
    const QString& erroDoNome() const { return _erroDoNome; }
    // Asks, then moves the item into the project's recoverable bin.
    QCoro::Task<> excluirItem(QString caminho);
    // Moves the item into the folder `destino` (a drop on a folder row or on the root).
    QCoro::Task<> moverPara(QString caminho, QString destino);
    // Runs or tests the file as a background task, then opens the tasks panel.
    QCoro::Task<> executarItem(QString caminho, bool comoTeste);
    // Files dropped from the system: each written at the project's root, in order, until the
    // first refusal (over 20 MB, an existing name) or failure.
    struct ArquivoSoltado {
        QString nome;
        QString caminho;
        std::optional<qint64> tamanho;
        std::optional<QByteArray> bytes;
    };
    QCoro::Task<> receberArquivosDoSistema(QList<ArquivoSoltado> arquivos);
    // Asks the language server for the problems of the editor's open file (saved first) and
    // shows them in the problems panel; the chosen one puts the editor's cursor on it.
    QCoro::Task<> analisarProblemas();
    const QList<ProblemaCodigo>& problemasDoEditor() const { return _problemasDoEditor; }
    // ---- Runs and tests of a project of this computer (projeto_painel_execucoes.cpp)
    // The run configurations list; the chosen one runs after a question that shows its command.
    QCoro::Task<> abrirExecucoesProjeto();
    QCoro::Task<> rodarConfiguracaoProjeto(ConfiguracaoExecucaoProjeto configuracao, bool depurar);
    // The tests panel: test files, detected commands, the last run and its coverage.
    QCoro::Task<> abrirTestesProjeto();
    QCoro::Task<> rodarTesteProjeto(QString comando);
    // The coverage the tests panel last showed: its records and overall percentage.
    qsizetype registrosDeCobertura() const { return _registrosDeCobertura; }
    std::optional<double> percentualDeCobertura() const { return _percentualDeCobertura; }
    bool analisando() const { return _analisando; }

Q_SIGNALS:
    void fechar();
    // The listing arrived (or failed).
    void carregado();
    // The quick search's dialog is shown; a file it chose was handed to the desktop.
    void buscaRapidaAberta(QDialog* dialogo);
    void arquivoAberto(QString caminho);
    // A file opened in the panel's editor.
    void arquivoEditado(QString caminho);
    // Opening a file failed with this reason (also shown in the panel).
    void falhaAoAbrir(QString motivo);
    // A run or test of the chosen file started as the task with this id.
    void tarefaIniciada(QString id);
    // The code problems arrived (or the query failed).
    void diagnosticado();
    // An item operation or file action ended (ran, was refused or failed).
    void itemConcluido();

private:
    QCoro::Task<> _carregar();
    QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> _listar(QString pasta);
    QCoro::Task<> _adiantarFilhos(QList<arquivos_do_projeto::ItemArquivo> listagem);
    // Works the rows out again from the listings and shows them.
    void _desenhar();
    // What the rows are worked out from, and the rows shown anew.
    modelo_da_arvore::Estado _estadoDaArvore() const;
    void _aplicarLinhas(QList<modelo_da_arvore::Linha> linhas);
    // The filter's rows worked out on a worker; the last one typed is shown.
    void _filtrar();
    void _depoisDeMudarLinhas();
    // Selects the row of that path (without the choice's own reactions).
    void _escolherLinha(const QString& caminho);
    void _montarCorpo(QVBoxLayout* coluna);
    void _disporCorpo();
    void _mostrarErro(const QString& texto);
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void _mudouMissao();
    void _terminalMudou();
    bool _servidorLigado() const;
    QString _relativo(const QString& caminho) const;
    // Throws the reason an SSH project's or a paired device's files cannot be reached now.
    void _conferirClientes() const;
    std::optional<arquivos_do_projeto::ItemArquivo> _itemDe(const QString& caminho) const;
    QCoro::Task<std::optional<QString>> _mutacao(std::function<QCoro::Task<QString>()> mudanca);
    void _prepararEdicao(std::optional<arquivos_do_projeto::ItemArquivo> renomeando, QString pasta,
                         bool ehPasta, QString texto);
    // The inline name row's field, put on its row when the row shows.
    void _montarLinhaDoNome();
    QCoro::Task<> _relistarPasta(QString pasta);
    void _avisar(const QString& texto);
    bool _ocupado = false;
    // A row pressed for a possible drag: where, and its path.
    QPoint _inicioDoArrasto;
    QString _arrastado;
    bool _filtroDoArrasto(QEvent* evento);
    // One inline creation or renaming.
    struct EdicaoNaArvore {
        std::optional<arquivos_do_projeto::ItemArquivo> item; // renaming this one
        QString pasta;                                        // receiving folder
        bool ehPasta = false;
    };
    std::optional<EdicaoNaArvore> _edicaoNaArvore;
    QString _textoDoNome;
    QPointer<QLineEdit> _campoDoNome;
    QString _erroDoNome;
    QList<MudancaObservada> _mudancas;
    QList<ProblemaCodigo> _problemasDoEditor;
    qsizetype _registrosDeCobertura = 0;
    std::optional<double> _percentualDeCobertura;
    bool _analisando = false;
    QString _conversaId;
    bool _escopoConversa = false;
    QStringList _expandidas;
    QHash<QString, QList<arquivos_do_projeto::ItemArquivo>> _filhos;
    QSet<QString> _adiantadas;
    QString _identidadeAtual;
    QString _assinatura;
    QTimer* _recarga = nullptr;
    bool _terminalConectado = false;
    bool _carregando = false;
    int _adiantando = 0;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
    QCoro::Task<> _detectarEditores();
    void _mostrarEstado(const QString& texto);
    void _atualizarAcoes();
    ServicosDoProjeto _servicos;
    const ConversaAberta& _aberta;
    Projeto _projeto;
    QListView* _lista = nullptr;
    ModeloDaArvore* _modelo = nullptr;
    quint64 _geracaoDoFiltro = 0;
    bool _filtrando = false;
    QLabel* _estado;
    QWidget* _acoes = nullptr;
    QToolButton* _executar = nullptr;
    QToolButton* _testar = nullptr;
    QToolButton* _diagnosticar = nullptr;
    QToolButton* _editor = nullptr;
    QListWidget* _problemas = nullptr;
    QList<IdeExterna> _editores;
    QVBoxLayout* _lugarDaMemoria = nullptr;
    QWidget* _corpo = nullptr;
    QWidget* _explorador = nullptr;
    QWidget* _divisor = nullptr;
    QLineEdit* _filtro = nullptr;
    QLabel* _vazio = nullptr;
    QWidget* _telaDeErro = nullptr;
    QLabel* _tituloDoErro = nullptr;
    QLabel* _detalheDoErro = nullptr;
    QString _erro;
    EditorDeArquivo* _edicao = nullptr;
};
