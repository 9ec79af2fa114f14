#pragma once

// The conversation list: its page, counts, groups, folders and filters; renaming, deleting and sharing
// conversations; their automatic summaries.
//
// Concurrency: everything runs on the interface thread. A refresh that may be stale is checked
// after every wait against the list's generation, the local owner and the store's account
// generation.

#include "core/base/json.h"
#include "core/conversas/lista_de_conversas.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_lista.h"
#include "core/registros/models_provedor.h"
#include "core/registros/trabalho_na_lista.h"
#include "core/registros/zona.h"
#include "data/store.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class EspelhoDaConta;
class Projeto;
class SessaoDeConversa;
class SincroniaCoalescida;

namespace app_state {

// Two list filters are equal when both are none, or both set with the same flags and names.
bool filtrosDeConversasIguais(const std::optional<FiltroDaLista>& a, const std::optional<FiltroDaLista>& b);

} // namespace app_state

// What ListaDeConversas needs of its neighbours; the central state implements it.
class AnfitriaoDaLista : public LeituraDosProvedores,
                         public EdicaoDaConversaAberta,
                         public DonoDasConversas,
                         public LeituraDoProvedorDaConversa {
public:
    virtual ~AnfitriaoDaLista() = default;

    // ---- The account and its owner
    // An owner field as the local owner is written: trimmed and lower-cased.
    virtual QString normalizarDono(const QString& conta) const = 0;
    // Whether a conversation with owner field `conta` belongs to the local owner `dono`.
    virtual bool pertenceAoDono(const QString& conta, const QString& dono) const = 0;

    // ---- The account's mirror and workspace
    virtual EspelhoDaConta& espelho() = 0;
    virtual QCoro::Task<> sincronizarEspaco() = 0;
    // The folder the account's workspace gives a conversation, "" for none.
    virtual QString projetoNoEspaco(const QString& conversaId) const = 0;
    // The sync failure the screens show.
    virtual void definirErroDeSincronia(QString erro) = 0;

    // ---- The open conversation
    virtual const std::optional<Conversation>& conversaAberta() const = 0;
    // Stops the open conversation's turn.
    virtual void pararConversaAberta() = 0;
    // No conversation is open any more, and no message is shown.
    virtual void fecharConversaAberta() = 0;

    // ---- Turns and queues
    virtual const QHash<QString, std::shared_ptr<SessaoDeConversa>>& sessoes() const = 0;
    // Takes the conversation's session out of the live ones (none when it has none).
    virtual std::shared_ptr<SessaoDeConversa> tirarSessao(const QString& conversaId) = 0;
    virtual void encerrarFerramentasSemEsperar(const std::shared_ptr<SessaoDeConversa>& sessao) = 0;
    virtual void cancelarTemporizadoresDaSessao(const std::shared_ptr<SessaoDeConversa>& sessao) = 0;
    // The conversation's local queue holds prompts and is not stopped.
    virtual bool filaAndando(const QString& conversaId) const = 0;
    // Drops the conversation's local queue and its stop reason.
    virtual void esquecerFila(const QString& conversaId) = 0;
};

class ListaDeConversas : public QObject {
    Q_OBJECT
public:
    using TrabalhoPorConversa = QHash<QString, TrabalhoNaLista>;

    explicit ListaDeConversas(AnfitriaoDaLista& anfitriao, QObject* pai = nullptr);
    ~ListaDeConversas() override;


    // ---- What the list holds
    const QList<Conversation>& conversas() const { return _conversas; }
    const QString& busca() const { return _busca; }
    // The page size: 50, 50 more each time the person asks for more.
    int limiteDaLista() const { return _limiteDaLista; }
    bool temMaisConversas() const { return _temMaisConversas; }
    // What the drawer's tabs ask for, and what the published page was loaded with.
    const std::optional<FiltroDaLista>& filtroDaLista() const { return _filtroDaLista; }
    const std::optional<FiltroDaLista>& filtroPublicado() const { return _filtroPublicado; }
    qint64 geracaoDaLista() const { return _geracaoDaLista; }
    // Conversations per project name as the database counts them ("" for those outside
    // projects), in name order.
    const QMap<QString, int>& contagemPorProjeto() const { return _contagemPorProjeto; }
    const std::optional<QSet<QString>>& projetosComConversas() const { return _projetosComConversas; }
    const std::optional<QString>& contaDosProjetosComConversas() const {
        return _contaDosProjetosComConversas;
    }
    int chatsSoltos() const { return _chatsSoltos; }
    models::Agrupamento agrupamento() const { return _agrupamento; }
    const QList<models::LinhaDaLista>& linhas() const { return _linhas; }
    // The groups completed beyond the page since the last publish.
    const QSet<QString>& pastasCompletadas() const { return _pastasCompletadas; }
    bool sincronizandoImportacoes() const { return _sincronizandoImportacoes; }
    bool grupoRecolhido(const QString& chave) const { return _gruposRecolhidos.contains(chave); }
    // Conversation id -> its automatic summary, and the ids whose summary is being made.
    const QMap<QString, QString>& resumos() const { return _resumos; }
    const QSet<QString>& resumosEmCurso() const { return _resumosEmCurso; }

    // ---- conversas.cpp: the page, its counts, groups, folders and filters.
    // Reloads the page and its counts and publishes them only while no later refresh
    // started and the owner and the store's account generation are unchanged. Database
    // failures reach the caller, with nothing of that refresh published.
    QCoro::Task<> recarregarConversas();
    // The same publish of the page alone, its counts left as they were and marked pending: what
    // the start shows first, since counting reads every conversation of the history.
    QCoro::Task<> recarregarPaginaSemContagens();
    // The counts of the published page when they are pending, published with it (a refresh
    // started meanwhile wins); nothing otherwise.
    QCoro::Task<> completarContagens();
    bool contagensPendentes() const { return _contagensPendentes; }
    // Completes the group "p:<name>" beyond the page, once per published refresh.
    QCoro::Task<> completarPasta(QString chave);
    // Regroups the rows of the page (no notice).
    void recalcularLista();
    // Grouping by project is the only one a person chooses.
    QCoro::Task<> definirAgrupamento();
    QCoro::Task<> criarPasta(QString nome);
    // Adds the folders of `nomes` not in the list yet, at its end, each stamped as made after its
    // last deletion, without touching the grouping; false when none was added.
    QCoro::Task<bool> acrescentarPastas(QStringList nomes);
    QCoro::Task<> esquecerConexao(Projeto projeto);
    // A project without conversations whose local folder has been missing for a week.
    bool projetoEstaArquivado(const Projeto& projeto) const;
    TrabalhoPorConversa trabalhoDeTarefasNaLista() const;
    // Starts from `tarefas` (made earlier by trabalhoDeTarefasNaLista) or computes it.
    TrabalhoPorConversa
    trabalhoDasConversasNaLista(std::optional<TrabalhoPorConversa> tarefas = std::nullopt) const;
    QHash<QString, TrabalhoNaLista> trabalhoDosProjetosNaLista(const TrabalhoPorConversa& porConversa);
    // The drawer's search field, "load more", tabs, group headers and archive.
    QCoro::Task<> buscar(QString texto);
    QCoro::Task<> carregarMais();
    QCoro::Task<> filtrarLista(std::optional<FiltroDaLista> filtro);
    // The published page was loaded under this filter.
    bool listaPublicadaCorresponde(const std::optional<FiltroDaLista>& filtro) const;
    // "abas" (the drawer's tabs) or "nativo" (the plain grouped list, also when unset).
    QString estiloLista() const;
    QCoro::Task<> definirEstiloLista(QString estilo);
    // The project was deleted at or after its last registration (cached per catalogue).
    bool projetoRemovidoDaLista(const QString& nome);
    // The folder of a conversation in the list: the open one's, the page's, else the
    // account's workspace structure; "" for none.
    QString pastaDaConversaNaLista(const QString& conversaId);
    QCoro::Task<> alternarGrupo(QString chave);
    QCoro::Task<> definirConversaArquivada(QString conversaId, bool arquivada);
    // The saved grouping at start (always by project, saved so when it was not) and the
    // saved collapsed groups. A failed save throws.
    QCoro::Task<> restaurarAgrupamento();
    void restaurarGruposRecolhidos();
    // The folders of the account's workspace that hold chats.
    void definirProjetosUsadosNaConta(QSet<QString> projetos);
    // Forgets what belonged to the previous local owner: the account's folders, the loaded
    // project set, the page's folders and the search.
    void esquecerDono();
    // Marks the sync of histories of other assistants as running or not.
    void definirSincronizandoImportacoes(bool valor);
    // The page's copy of a conversation follows its stored title, or the engine it moved to
    // (no notice: the turn or the move that changed it repaints).
    void definirTituloNaPagina(const QString& conversaId, const QString& titulo);
    void definirMotorNaPagina(const QString& conversaId, const QString& providerId, const QString& modelo);

    // ---- ciclo_da_conversa.cpp: renaming, deleting, the share link, a shared room's settings.
    QCoro::Task<> renomearConversa(QString id, QString nome);
    // With `noServidor` the account must confirm the deletion first; false keeps everything.
    QCoro::Task<bool> excluirConversa(QString id, bool noServidor = false,
                                      QString remoteTombstone = QString());
    // The share link of conversation `id` (the one the person chose, even when another is
    // open by the time the request runs): the server's answer ("url", "exige_conta");
    // failures reach the caller.
    QCoro::Task<Json> compartilharConversa(QString id);
    QCoro::Task<> descompartilharConversa(QString id);
    // The one write of a single conversation's row by id: reads it again (so a rename, a
    // revision or a sync state written since the caller's copy is kept), applies `mudar`,
    // stamps the update time, saves it, mirrors it on the open conversation and reloads the
    // page. Answers the saved row; none when it is gone, belongs to another owner, or the
    // account changed during the read (nothing written).
    QCoro::Task<std::optional<Conversation>> ajustarConversa(QString id,
                                                             std::function<void(Conversation&)> mudar);
    QCoro::Task<> ajustarConversaCompartilhada(QString id, std::optional<QStringList> mcps,
                                               std::optional<QString> modelo, std::optional<QString> thinking,
                                               std::optional<QString> webMode);

    // ---- organizacao_da_lista.cpp: what the drawer's menus do to the list's organisation:
    // pinning and the chat folders (count, why one may not go, moving its conversations
    // out, deleting, renaming and reordering). Folder names are trimmed first. Moving
    // conversations out of a folder and renaming it reach every stored conversation of the
    // account in that folder, not only the loaded page, so no unseen row brings the old
    // folder back.
    // Flips the stored pinned flag (nothing else, not the update time) and reloads the list.
    QCoro::Task<> alternarFixada(QString conversaId);
    // Conversations whose folder is `nome`, loaded or only stored (archived, not on the page);
    // 0 for an empty name.
    QCoro::Task<int> conversasNaPasta(QString nome);
    // Why the folder may not be deleted (untranslated), or none; counts what is stored too, so
    // a folder whose conversations are archived or not loaded is not taken for empty.
    QCoro::Task<std::optional<QString>> porQueNaoExcluir(QString nome);
    QCoro::Task<> tirarConversasDaPasta(QString nome);
    // Deletes a folder (its conversations first with `levandoAsConversas`); answers the
    // reason it may not be deleted, or none. A connection is refused before anything goes.
    QCoro::Task<std::optional<QString>> excluirPasta(QString nome, bool levandoAsConversas = false,
                                                     Zona zona = {});
    QCoro::Task<> renomearPasta(QString antigo, QString novo);
    // Saves the folder order and its time, regroups, notifies and starts a workspace sync.
    QCoro::Task<> reordenarPastas(QStringList pastas);

    // ---- resumos_automaticos.cpp: the automatic summary of a conversation, a few "• "
    // topics its own model writes. Requests for one conversation are folded into one run at
    // a time (a request made during a run makes exactly one more run after it).
    // Makes (or, with `forcar`, remakes) the summary of conversation `id` from its finished
    // prompts and answers; needs at least two of them. A failure keeps the old summary and
    // only writes "[resumo-automatico] <id>: <error>" to the debug output.
    QCoro::Task<> atualizarResumoAutomatico(QString id, bool forcar);
    // The stored summary, or an empty text.
    QString resumoDaConversa(const QString& id) const;
    // The summary of that conversation is being made now.
    bool resumoEmCurso(const QString& id) const;
    // The summaries saved in the settings store, at start.
    void restaurarResumos();

    // Test-only: the grouping, without saving it; the page, without reading it or regrouping
    // its rows; a summary marked as being made.
    void definirAgrupamentoParaTeste(models::Agrupamento agrupamento) { _agrupamento = agrupamento; }
    void definirConversasParaTeste(QList<Conversation> conversas) { _conversas = std::move(conversas); }
    void marcarResumoEmCursoParaTeste(const QString& id) { _resumosEmCurso.insert(id); }
    // Test-only: how many conversations have a summary runner.
    qsizetype corredoresDeResumoParaTeste() const { return _sincroniasDeResumo.size(); }

    // Whether a conversation id is one of the current owner's loaded or open conversations (what
    // the task registry sees of the account's conversations).
    bool conversaVisivel(const QString& id) const;

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    // After each publish: the first six expanded groups that miss conversations.
    QCoro::Task<> _completarPastasAbertas();
    void _mapearProjetosDaPagina();
    // Every stored conversation of the local account (and of no account) in `pasta`, with
    // the loaded ones first as the list holds them.
    QCoro::Task<QList<Conversation>> _conversasGuardadasNaPasta(QString pasta);
    // Writes `conversas` with the folder `nova` and the update time now, one after another.
    QCoro::Task<> _moverTodas(QList<Conversation> conversas, QString nova);
    QCoro::Task<> _resumir(QString id, std::weak_ptr<SincroniaCoalescida> propria);
    // Whether `propria` is still the runner of that conversation's summary.
    bool _resumoAinda(const QString& id, const std::weak_ptr<SincroniaCoalescida>& propria) const;
    // The list's counts as the database gives them: conversations per project and the projects
    // with any conversation.
    struct ContagensDaLista {
        QHash<QString, int> porProjeto;
        QSet<QString> projetosComConversas;
    };
    QCoro::Task<> _recarregar(bool comContagens);
    static QCoro::Task<ContagensDaLista> _lerContagens(QString dono, QSet<QString> arquivadas,
                                                       QString consulta);
    void _publicarContagens(ContagensDaLista contagens, const QString& dono);

    AnfitriaoDaLista& _anfitriao;

    QList<Conversation> _conversas;
    QString _busca;
    int _limiteDaLista = 50;
    bool _temMaisConversas = false;
    // What the drawer's tabs ask for, and what the published page was loaded with.
    std::optional<FiltroDaLista> _filtroDaLista;
    std::optional<FiltroDaLista> _filtroPublicado;
    qint64 _geracaoDaLista = 0;
    QMap<QString, int> _contagemPorProjeto;
    std::optional<QSet<QString>> _projetosComConversas;
    std::optional<QString> _contaDosProjetosComConversas;
    int _chatsSoltos = 0;
    bool _contagensPendentes = false;
    models::Agrupamento _agrupamento = models::Agrupamento::nenhum;
    QSet<QString> _gruposRecolhidos;
    QList<models::LinhaDaLista> _linhas;
    QSet<QString> _pastasCompletadas;
    // Conversation id -> project of the page, with the page it was built from (length -1:
    // not built).
    QHash<QString, QString> _projetosDaPagina;
    QList<Conversation> _paginaDosProjetos;
    qsizetype _tamanhoDosProjetosDaPagina = -1;
    QSet<QString> _projetosUsadosNaConta;
    std::optional<RetratoDoCatalogoDeProjetos> _retratoDosProjetosRemovidos;
    QSet<QString> _projetosRemovidos;
    bool _sincronizandoImportacoes = false;
    QMap<QString, QString> _resumos;
    QSet<QString> _resumosEmCurso;
    // The runner of a conversation's summary while one runs; deleting the conversation drops it.
    QHash<QString, std::shared_ptr<SincroniaCoalescida>> _sincroniasDeResumo;
};
