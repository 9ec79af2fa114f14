#pragma once

// The one state object of the business inbox in the main process. It follows the signed-in
// account (every switch is a new generation: everything of the old account is forgotten and
// its work refused), loads the channel accounts the server connects for it, registers this
// device's public key so that events are sealed for it, owns the account's open store, keeps
// what the store does not hold (assignments, reply windows, follow marks, conversations open
// in views, presence and typing), drains the server's event queue by long polling, applies
// every event strictly one at a time, raises desktop notices for customers who wait for a
// person while the app is in the background, and counts the unread messages of the
// conversations that need a person (the rail's and the icon badge's count).
//
// It takes the attendant's state it follows and the process's services it reaches through its
// constructor: whoever makes both states (EstadosDaCaixa) wires them.
//
// Everything runs on the interface thread; the store does its own work off it. Overlapping
// work is kept apart by generations: of the account, of the load, of the recount.

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/registros_mensagens.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AtendenteEstado;
class BancoMensagens;
class LogLocal;
class Notificacoes;
class PushLumora;
class SinalDeFim;
class Store;

namespace politica_caixa_humana {
// The human-box rule on plain values, first rule that applies: website archive or spam out;
// "concluida"/"resolvida" out; a pending hand-over, followed, last answer mine or assigned to
// me in; otherwise in exactly for "pessoa" and "aguardando".
bool entraNaCaixaHumana(bool precisaDePessoa, bool acompanhada, bool ultimaMinha, bool atribuidaAMim,
                        const QString& estado, bool noArquivoSite, bool spam);
} // namespace politica_caixa_humana

// What keeps the inbox's store from doing its part (the person is told once per spell).
enum class ProblemaDoBanco {
    nenhum,
    // The store does not open (its key is unreadable, or no kept key opens its rows): the inbox
    // is unavailable, not empty.
    naoAbre,
    // The store opens but cannot be written (full disk, read-only file): new events wait on the
    // server, unconfirmed.
    naoGrava,
};

// The process's services the inbox reaches, each asked for when used (so each is made when
// first needed, as before): the desktop notices, the push settings (whether the window is in
// front, the channels pushed to the phone, how a notice's link opens), the local log and the
// settings store whose secret store keeps the inbox's keys.
struct ServicosDaCaixa {
    std::function<Notificacoes&()> notificacoes;
    std::function<PushLumora&()> push;
    std::function<LogLocal&()> log;
    std::function<Store&()> loja;
};

class MensagensEstado : public QObject {
    Q_OBJECT
public:
    // Its loops and timers may still wake on it after desligar(): it is kept to the process's end.
    MensagensEstado(AtendenteEstado& atendente, ServicosDaCaixa servicos, QObject* pai = nullptr);

    static constexpr qint64 kRecargaMs = 120'000;
    static constexpr qint64 kPrazoDaFilaMs = 40'000;
    // The most a batch of the queue may hold: sixteen envelopes of the largest size
    // (CriptoMensagens::kMaximoDoEnvelope) and the batch's presence.
    static constexpr qint64 kTetoDaFila = 16LL * 4 * 1024 * 1024 + 1024 * 1024;
    static constexpr qint64 kPausaEntrePollsMs = 250;
    static constexpr qint64 kEsperaCurtaMs = 2'000;
    static constexpr qint64 kEsperaLongaMs = 15'000;
    static constexpr int kFalhasCurtas = 5;
    static constexpr int kTentativasPorEvento = 3;
    static constexpr int kLoteDeSiteConversas = 500;
    static constexpr int kMaximoAvisados = 256;
    static constexpr qint64 kDistanciaDoAvisoS = 300;
    static constexpr qint64 kVidaDaDigitacaoMs = 4'000;
    static constexpr qint64 kRepublicarDigitacaoMs = 3'000;
    static constexpr qint64 kVidaDaPresencaS = 6;

    // Starts once, after the first frame: follows the account, reloads every 120 s.
    void ligar();
    // At shutdown: the account is no longer followed, the timers stop and the receiver, cut
    // short in its wait (or failed out of its poll), runs to its end; ligar() starts it all again.
    void desligar();
    bool ligado() const { return _ligado; }
    // A receiver loop is running (waiting on the server or on its pause).
    bool recebendo() const { return _geracaoDoReceptor.has_value(); }
    // Loads the account list and what hangs on it. A server that cannot be reached ends
    // quietly; a failure of the store in the second stage is passed on while the account is
    // unchanged. A load overtaken by a later one drops its result.
    QCoro::Task<> carregar();
    void limpar();

    // The attendant's state this inbox follows (its hand-overs count in the human box).
    AtendenteEstado& atendente() const { return _atendente; }
    const QList<ContaMensageiro>& contas() const { return _contas; }
    bool carregado() const { return _carregado; }
    int naoLidas() const { return _naoLidas; }
    qint64 mudancas() const { return _mudancas; }
    const QString& aparelho() const { return _aparelho; }
    qint64 versao() const { return _versao; }
    const QSet<QString>& acompanhadas() const { return _acompanhadas; }
    std::optional<ContaMensageiro> conta(const QString& id) const;
    QSet<QString> idsDasContas() const;
    QStringList canaisConectados() const;
    bool visivel() const { return !_contas.isEmpty(); }
    // The rail's messages count: none while no channel account is connected.
    std::optional<int> contagemDoTrilho() const;
    ProblemaDoBanco problemaDoBanco() const { return _problemaDoBanco; }
    // Envelopes of this account confirmed without opening (sealed for a key this device no
    // longer has, forged, or too large), since the account was signed in.
    qint64 envelopesDescartados() const { return _envelopesDescartados; }
    // The notice slot of what the inbox itself reports (the store, dropped envelopes).
    static int idDoAvisoDaCaixa();
    // The local log the inbox writes to (its services').
    LogLocal& log() { return _servicos.log(); }
    // The assignment map of a conversation, or none.
    std::optional<Json> atribuidaA(const QString& conta, const QString& conversa) const;
    const Json& metaDaConta(const QString& conta) const;
    // The presence entry of a conversation ("who answers"), or none.
    std::optional<Json> quemResponde(const QString& conta, const QString& conversa) const;

    // The open store of the session's account, or none (a failure to open is written to the
    // debug output; an account switch meanwhile raises the account-changed error).
    QCoro::Task<std::shared_ptr<BancoMensagens>> banco(SessaoDeMensagens sessao);
    bool exigePessoa(const ConversaMsg& c) const;
    QCoro::Task<> recontar(SessaoDeMensagens sessao, std::optional<QSet<QString>> contasEsperadas);
    QCoro::Task<> sincronizarConversasSite(QString contaId, SessaoDeMensagens sessao);
    QCoro::Task<> guardarEnviada(MensagemMsg mensagem, SessaoDeMensagens sessao);
    QCoro::Task<> marcarLeituraLocal(QString conta, QString conversa, bool lida, SessaoDeMensagens sessao);
    void avisarMudanca();

    // A conversation open in a view (none: the primary one) and closed again.
    void abrirNaVista(const QString& conta, const QString& conversa, const QObject* vista,
                      SessaoDeMensagens sessao);
    void fecharNaVista(const QString& conta, const QString& conversa, const QObject* vista);
    // The main window's open conversation (account id, conversation id), empty when none.
    std::pair<QString, QString> abertaNaPrincipalParaTeste() const { return {_contaAberta, _conversaAberta}; }
    // Opens a conversation in a view (none: the primary one) for the session: records it as
    // open while its channel account is connected; a stored conversation is also followed (on
    // this device and, for a person-first inbox, on the server), its unread count zeroed and
    // the server told of the reading, without waiting. A failure after an account switch is
    // dropped.
    QCoro::Task<> abrir(QString conta, QString conversa, const QObject* vista, SessaoDeMensagens sessao);

    // Event delivery.
    QCoro::Task<> processarLote(Json lote);
    // Applies an event after every earlier call has finished ("conta alterada" after an
    // account switch, "sem banco local" without a store).
    QCoro::Task<> aplicar(Json evento);
    QCoro::Task<QByteArray> chaveDoAparelhoParaTeste(SessaoDeMensagens sessao);
    // "mensagens_aparelho_" + FNV-1a 32 of the account id, in decimal (frozen: a change
    // orphans every device key).
    static QString nomeDaChaveDoAparelhoParaTeste(const QString& conta);
    // "lumora://mensagens/" + the account id + "/" + the conversation id, each percent-encoded.
    static QString linkDaConversaParaTeste(const QString& conta, const QString& conversa);
    int falhasDoEventoParaTeste(qint64 id) const { return _falhasPorEvento.value(id); }

    // Typing of a view (Part of the conversation controller): records or removes the view's
    // entry, then publishes what changed.
    void digitandoDaVista(const QObject* vista, const ContaMensageiro& conta, const QString& conversa,
                          bool ativo, const QString& estado, SessaoDeMensagens sessao, const QString& ultima);
    void pararDigitacaoDaVista(const QObject* vista);

Q_SIGNALS:
    void mudou();

private:
    struct Vista {
        QString conta, conversa;
        SessaoDeMensagens sessao;
    };
    struct Digitacao {
        ContaMensageiro conta;
        QString conversa, estado, ultima;
        SessaoDeMensagens sessao;
        qint64 venceMs = 0;
        quint64 ordem = 0;
    };
    struct Publicada {
        ContaMensageiro conta;
        QString conversa, estado;
        SessaoDeMensagens sessao;
        qint64 emMs = 0;
    };

    // The window is in front (no notice then); in front when nobody says.
    bool _emPrimeiroPlano() const;
    void _conferirConta();
    void _definirProblemaDoBanco(ProblemaDoBanco problema);
    void _anotarDescartados(int quantos);
    QCoro::Task<> _carregar(SessaoDeMensagens sessao, qint64 geracaoDaCarga);
    QCoro::Task<> _atualizarMetadados(SessaoDeMensagens sessao, QList<ContaMensageiro> contas);
    QCoro::Task<> _receber(qint64 geracao);
    QCoro::Task<> _processarLote(Json lote, SessaoDeMensagens sessao);
    QCoro::Task<> _aplicarEvento(Json evento, SessaoDeMensagens sessao);
    QCoro::Task<> _avisar(Json aviso, QString contaDoApp);
    void _receberPresenca(const Json& presenca, SessaoDeMensagens sessao);
    void _varrerPresenca();
    void _reverDigitacoes(bool porTecla);
    void _publicarDigitacao(const ContaMensageiro& conta, const QString& conversa, Json corpo,
                            SessaoDeMensagens sessao);
    bool _vista(const QString& conta, const QString& conversa);

    AtendenteEstado& _atendente;
    ServicosDaCaixa _servicos;
    QList<ContaMensageiro> _contas;
    bool _carregado = false;
    int _naoLidas = 0;
    qint64 _geracaoDaRecontagem = 0;
    QSet<QString> _acompanhadas;
    qint64 _mudancas = 0;
    QHash<QString, QHash<QString, Json>> _presenca;
    QHash<QString, QHash<QString, Json>> _atribuicoes;
    QHash<QString, Json> _metaDasContas;
    QString _contaAberta, _conversaAberta;
    QHash<const QObject*, Vista> _vistas;
    QString _aparelho;
    std::optional<QString> _contaVista;
    relogio::Temporizador _relogioDeRecarga;
    relogio::Interrupcao _pausaDoReceptor;
    bool _ligado = false;
    qint64 _geracaoDaConta = 0;
    qint64 _geracaoDaCarga = 0;
    std::optional<qint64> _geracaoDoReceptor;
    QHash<qint64, int> _falhasPorEvento;
    ProblemaDoBanco _problemaDoBanco = ProblemaDoBanco::nenhum;
    qint64 _envelopesDescartados = 0;
    QList<QString> _avisados;
    std::shared_ptr<SinalDeFim> _caudaDeAplicacao;
    std::optional<QByteArray> _chavePrivada;
    qint64 _versao = -1;
    std::shared_ptr<BancoMensagens> _bancoAberto;
    relogio::Temporizador _relogioDePresenca;
    std::optional<SessaoDeMensagens> _sessaoDaPresenca;
    QHash<const QObject*, Digitacao> _digitacoesLocais;
    quint64 _ordemDaDigitacao = 0;
    QHash<QString, Publicada> _digitacoesPublicadas;
    // One conversation's typing publications go out one at a time: on connections of their own
    // a stop or a "gravando" could reach the server before the "digitando" said earlier and
    // be undone by it. While one is on its way only the newest state waits behind it.
    struct FilaDeDigitacao {
        struct Pedido {
            SessaoDeMensagens sessao;
            QString caminho;
            Json corpo;
        };
        bool emVoo = false;
        std::optional<Pedido> proximo;
    };
    QHash<QString, std::shared_ptr<FilaDeDigitacao>> _filasDeDigitacao;
    relogio::Temporizador _relogioDeDigitacao;
    QMetaObject::Connection _ouvinteDaConta;

    QCoro::Task<> _informarAcompanhamento(QString conta, QString conversa, SessaoDeMensagens sessao);
    void _garantirReceptor();
    QCoro::Task<> _registrarAparelho(SessaoDeMensagens sessao);
    bool _receptorRodando() const { return _geracaoDoReceptor.has_value(); }
};
