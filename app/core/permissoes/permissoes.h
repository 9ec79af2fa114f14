#pragma once

// The AI permissions: the twelve doors a tool may need, their levels, the presets, the
// remembered approvals, the folder fence and the history of decisions, kept per account
// owner and per project in the preferences. On top of them the checks tools call before
// they act (asking, confirming, approving one file change, the fence, authorised write
// scopes, shell commands and their network destinations) and the zone values that say who
// is acting (project binding, companion fence, parallel task, write scope).
//
// The person is reached only through the prompts the host names (the window's, once it is up);
// none named, or a prompt that fails, counts as a refusal.

#include "core/base/json.h"
#include "core/registros/objetos_do_processo.h"
#include "core/registros/zona.h"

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
#include <stdexcept>
#include <tuple>

struct AnaliseDeComando;

// The doors, in this order.
enum class Capacidade {
    terminalLocal,
    terminalSsh,
    redeExterna,
    navegador,
    aplicativos,
    controleAparelho,
    arquivos,
    controleRemoto,
    mcp,
    agentes,
    obsidian,
    mensagens,
};

// The levels, in this order; stored by their names.
enum class Permissao { negar, perguntar, permitir };

// The presets, in this order.
enum class Politica { solicitar, aprovarPorMim, acessoCompleto };

namespace CapacidadeInfo {
// Every door in table order.
const QList<Capacidade>& todas();
// The stable key used in storage and in remembered approvals ("terminal_local").
QString id(Capacidade capacidade);
// The label shown for it (untranslated; translate at display time).
QString nome(Capacidade capacidade);
// The built-in level: fresh states, missing keys and the rule on new doors.
Permissao padrao(Capacidade capacidade);
std::optional<Capacidade> deId(const QString& id);
} // namespace CapacidadeInfo

namespace PoliticaInfo {
// The level of every door under the preset.
QMap<Capacidade, Permissao> portas(Politica politica);
QString nome(Politica politica);
std::optional<Politica> deNome(const QString& nome);
const QList<Politica>& todas();
} // namespace PoliticaInfo

QString nomeDaPermissao(Permissao permissao);
std::optional<Permissao> permissaoDeNome(const QString& nome);

// One decision of the history.
struct RegistroDePermissao {
    QString capacidade;
    QString pedido;
    QString decisao;
    // Milliseconds since the epoch.
    qint64 quando = 0;

    Json toJson() const;
    // Texts through text conversion (a missing one reads "null"), "q" as a number.
    static RegistroDePermissao fromJson(const Json& objeto);
    bool operator==(const RegistroDePermissao&) const = default;
};

// What a prompt asks of the person. The kind travels beside the text, never inside it: the
// prompt shows `pedido` whole, exactly as it will run, whatever it begins with.
enum class TipoDePedido {
    // A door asked for something (a command, a path, an action).
    comum,
    // A sensitive action confirmed once; `motivo` says why (untranslated).
    confirmacao,
    // Network use for the rest of a task; `motivo` holds the destinations.
    rede,
};

struct PedidoDeAutorizacao {
    TipoDePedido tipo = TipoDePedido::comum;
    QString pedido;
    QString motivo;

    // One readable text with the kind and the reason before the request (notices, the
    // detail of a refusal); never read back into a kind.
    QString descricao() const;
    bool operator==(const PedidoDeAutorizacao&) const = default;
};

// A door refused. Other parts recognise a refusal by this type.
class SemPermissao : public std::runtime_error {
public:
    SemPermissao(Capacidade capacidade, const QString& detalhe);
    const Capacidade capacidade;
    const QString detalhe;
};

// The permission state of one scope (an owner and a project).
struct EstadoPermissoes {
    QMap<QString, Permissao> portas;
    std::optional<Politica> atalho;
    QSet<QString> novasFechadas;
    QSet<QString> sempre;
    // Newest first, at most 200.
    QList<RegistroDePermissao> historico;
    bool cerca = false;
    QStringList pastas;
    // Kept in memory only.
    QSet<QString> redeLiberadaPorTarefa;
    int versaoDaEscrita = 0;

    EstadoPermissoes();
};

// What a write scope was granted under; any change makes the scope invalid.
using GeracaoDaEscrita = std::tuple<qint64, QString, int, qint64, QString>;

// One authorised write scope: a root folder one project may change without asking again
// for every file, while the conditions of its grant hold.
struct EscritaAutorizada {
    QString raiz;
    QString identidade;
    bool windows = false;
    std::function<void()> conferir;
    GeracaoDaEscrita geracaoConcedida;
    std::shared_ptr<EscritaAutorizada> anterior;
    bool valida = true;
    bool conferindo = false;
};

// The person's prompts: a capacity prompt, a confirmation or a network approval, and the
// approval of one file change (path, preview); each answers whether the person said yes.
class PedidosDasPermissoes {
public:
    virtual ~PedidosDasPermissoes() = default;
    virtual QCoro::Task<bool> pedirAutorizacao(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido) = 0;
    virtual QCoro::Task<bool> aprovarEdicao(Zona zona, QString caminho, QString previa) = 0;
};

// What the permissions use of the rest of the program: the preferences they are kept in (and
// the owner keys they are kept under), who asks the person, and the current project. The root
// answers it with the objects of the moment at each call.
class AnfitriaoDasPermissoes : public virtual StoreDoProcesso {
public:
    // Who answers the person's prompts now; none: every prompt is a refusal.
    virtual PedidosDasPermissoes* pedidosDasPermissoes() = 0;
    // The catalogue identity of the current project: the scope of a zone that binds none of its
    // own (empty: the owner's scope without a project, as before the project registry is up).
    virtual QString projetoAtual(const Zona& zona) = 0;
    // The name a person reads for the current project.
    virtual QString nomeDoProjetoAtual(const Zona& zona) = 0;
};

class Permissoes : public QObject {
    Q_OBJECT
public:
    // The program's permissions are the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_permissoes.cpp) and handed down: the wings reach them
    // through their hosts' PermissoesDoProcesso, the screens through servicos.h; a test's next
    // case gets new ones from the root's host.
    explicit Permissoes(AnfitriaoDasPermissoes& anfitriao) : _anfitriao(anfitriao) {}

    static constexpr int kHistoricoMaximo = 200;

    // Asks the person directly, with no door consulted and nothing noted (a question some other
    // part puts through the permission prompt); nobody to ask answers no.
    QCoro::Task<bool> perguntarAPessoa(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido) const;

    // ---- Model and storage

    // Start-up reload: empties the cache (per-task network approvals included).
    void carregar();
    qint64 geracao() const { return _geracao; }

    Permissao de(const Zona& zona, Capacidade capacidade);
    // The preset the current levels amount to; none for a custom mix.
    std::optional<Politica> politica(const Zona& zona);
    // Every door's key with its level name (what a delegated worker inherits).
    QMap<QString, QString> fotografia(const Zona& zona);
    QStringList pastas(const Zona& zona);
    QList<RegistroDePermissao> historico(const Zona& zona);
    bool cercaLigada(const Zona& zona);

    QCoro::Task<> definir(Zona zona, Capacidade capacidade, Permissao nivel);
    QCoro::Task<> aplicar(Zona zona, Politica politica);
    QCoro::Task<> liberarTudo(Zona zona) { return aplicar(std::move(zona), Politica::acessoCompleto); }
    QCoro::Task<> bloquearTudo(Zona zona);
    QCoro::Task<> adicionarPasta(Zona zona, QString caminho);
    QCoro::Task<> removerPasta(Zona zona, QString caminho);
    QCoro::Task<> ligarCerca(Zona zona, bool ligada);
    QCoro::Task<> limparHistorico(Zona zona);
    // Later requests of this door with the same signature pass without a question.
    QCoro::Task<> lembrarSempre(Zona zona, Capacidade capacidade, QString pedido);
    QCoro::Task<> anotar(Zona zona, Capacidade capacidade, QString pedido, QString decisao);
    // The signature remembered approvals compare.
    static QString assinatura(const QString& pedido);

    // ---- Checks

    QCoro::Task<bool> autorizar(Zona zona, Capacidade capacidade, QString pedido);
    // Returns when allowed; throws SemPermissao when refused.
    QCoro::Task<> exigir(Zona zona, Capacidade capacidade, QString pedido);
    bool jaLiberado(const Zona& zona, Capacidade capacidade, const QString& pedido);
    // A one-time confirmation of a sensitive action; remembered approvals never apply. A door
    // set to allow passes without a question unless `mesmoLiberado` asks the person anyway.
    QCoro::Task<> exigirConfirmacao(Zona zona, Capacidade capacidade, QString pedido, QString motivo);
    QCoro::Task<> exigirConfirmacao(Zona zona, Capacidade capacidade, QString pedido, QString motivo,
                                    bool mesmoLiberado);
    // The person's approval of one file change; nothing is remembered.
    QCoro::Task<> aprovarEdicao(Zona zona, QString caminho, QString previa);
    // The folder fence: the companion's folders inside its fence, else the scope's fence.
    bool dentroDaCerca(const Zona& zona, const QString& caminho);
    // A shell command for the local or SSH terminal door: destructive commands are
    // confirmed, network use needs the external network for its destinations (one
    // approval per `escopo` and destinations).
    QCoro::Task<> exigirComando(Zona zona, Capacidade capacidade, QString comando, QString escopo = {});
    // An answer typed into a program that is not the shell's prompt (`pedido` is what the person
    // is shown): always the forced confirmation, never "always", whatever the answer looks
    // like (`ClassificadorDeComando::analisarResposta`); its network use as for a command.
    QCoro::Task<> exigirResposta(Zona zona, Capacidade capacidade, QString pedido, QString resposta,
                                 QString escopo = {});

    // ---- Zones

    template <typename T>
    static QCoro::Task<T> rodarNoProjeto(Zona zona, QString dono, QString projeto,
                                         std::function<QCoro::Task<T>(Zona)> corpo) {
        zona.donoDasPermissoes = std::move(dono);
        zona.projetoDasPermissoes = std::move(projeto);
        co_return co_await corpo(std::move(zona));
    }
    // Binds the current owner with the project key.
    template <typename T>
    QCoro::Task<T> rodarNoProjeto(Zona zona, QString projeto, std::function<QCoro::Task<T>(Zona)> corpo) {
        co_return co_await rodarNoProjeto<T>(std::move(zona), _donoAtual(), std::move(projeto),
                                             std::move(corpo));
    }
    template <typename T>
    static QCoro::Task<T> rodarNaCercaDaSinapse(Zona zona, QStringList pastas,
                                                std::function<QCoro::Task<T>(Zona)> corpo) {
        QStringList canonicas;
        for (const QString& p : pastas)
            canonicas << canonico(p);
        zona.cercaDaSinapse = canonicas;
        co_return co_await corpo(std::move(zona));
    }
    template <typename T>
    static QCoro::Task<T> rodarNaTarefaParalela(Zona zona, std::function<QCoro::Task<T>(Zona)> corpo) {
        zona.tarefaParalela = true;
        co_return co_await corpo(std::move(zona));
    }
    static bool naCercaDaSinapse(const Zona& zona) { return zona.cercaDaSinapse.has_value(); }
    static QStringList pastasDaCercaDaSinapse(const Zona& zona) {
        return zona.cercaDaSinapse.value_or(QStringList{});
    }
    static bool naTarefaParalela(const Zona& zona) { return zona.tarefaParalela; }
    // The scope an unbound zone resolves to now: the project's catalogue identity (empty for
    // everything outside a project) and that project's name, for a screen that names it.
    struct EscopoDaZona {
        QString projeto;
        QString nome;
    };
    EscopoDaZona escopoAtual(const Zona& zona);
    // A zone bound to one scope of the current owner (an empty project: everything else), so a
    // screen edits the rules it names whatever project becomes current meanwhile.
    Zona zonaDoEscopo(const QString& projeto) const {
        Zona zona;
        zona.donoDasPermissoes = _donoAtual();
        zona.projetoDasPermissoes = projeto;
        return zona;
    }

    // ---- Write scopes

    // Runs `corpo` with `raiz` writable for project `identidade` without a question per file;
    // asks once for the whole scope unless an enclosing scope already covers it.
    template <typename T>
    QCoro::Task<T> rodarComEscritaAutorizada(Zona zona, QString raiz,
                                             std::function<QCoro::Task<T>(Zona)> corpo, QString identidade,
                                             std::function<void()> validador) {
        const std::shared_ptr<EscritaAutorizada> escopo =
            co_await _concederEscrita(zona, std::move(raiz), std::move(identidade), std::move(validador));
        zona.escrita = escopo;
        struct Encerrar {
            std::shared_ptr<EscritaAutorizada> e;
            ~Encerrar() { e->valida = false; }
        } encerrar{escopo};
        validarEscopoDeEscrita(zona);
        co_return co_await corpo(std::move(zona));
    }
    // Throws SemPermissao when the current scope chain no longer holds.
    void validarEscopoDeEscrita(const Zona& zona);
    bool escritaDeArquivosAutorizada(const Zona& zona, const QString& caminho, const QString& identidade);
    // Inside a write scope, throws SemPermissao for a path the scope does not cover.
    void validarAlvoNoEscopoDeEscrita(const Zona& zona, const QString& caminho, const QString& identidade);

    // ---- Internals (tests reach them)

    EstadoPermissoes& _estado(const Zona& zona);
    GeracaoDaEscrita geracaoDaEscritaParaTeste(const Zona& zona);
    // Absolute and normalised, links resolved where the path exists.
    static QString canonico(const QString& caminho);

Q_SIGNALS:
    void mudou();

private:
    QString _donoAtual() const;
    QCoro::Task<> _gravar(Zona zona);
    void _anotarNaMemoria(EstadoPermissoes& estado, Capacidade capacidade, const QString& pedido,
                          const QString& decisao);
    QCoro::Task<bool> _perguntar(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido);
    QCoro::Task<bool> _autorizar(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido);
    QCoro::Task<std::shared_ptr<EscritaAutorizada>>
    _concederEscrita(Zona zona, QString raiz, QString identidade, std::function<void()> validador);
    void _validarEscopo(const Zona& zona, const std::shared_ptr<EscritaAutorizada>& escopo);

    AnfitriaoDasPermissoes& _anfitriao;
    qint64 _geracao = 0;
    qint64 _geracaoDoStore = -1;
    QHash<QString, EstadoPermissoes> _estados;

    QString _projetoDaPolitica(const Zona& zona);
    static EstadoPermissoes _lerEstado(const std::optional<QString>& texto);
    static QString _textoDoEstado(const EstadoPermissoes& estado);
    QCoro::Task<> _exigirRede(Zona zona, QString comando, QStringList destinos, QString escopo);
    // The confirmation (destructive) or the door, then the network, for an analysed command.
    QCoro::Task<> _exigirAnalisado(Zona zona, Capacidade capacidade, QString comando,
                                   AnaliseDeComando analise, QString escopo);
};
