#pragma once

// The conversation controller of the main process: it works one conversation of a channel
// account against the messaging server inside the messaging session it was made in. Every
// server call is guarded before and after: once the signed-in account changed, the channel
// account is gone or changed channel, or the role no longer lets the person reply, the call
// fails with "Não foi possível salvar" and an answer that arrives late is dropped. It serves
// the conversation screen in the main window and, on behalf of a detached window, the relay.

#include "core/base/erros.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "mensagens/mensagens_api.h"

#include <QHash>
#include <QMetaObject>
#include <functional>
#include <memory>

class MensagensEstado;
class Mensageiro;

// The server accepted a send but this controller could no longer act on it afterwards (the
// account changed or lost the right to reply): the person checks the history before sending
// again, so an accepted message is never sent twice by mistake.
class IntencaoConversaConsumida : public ErroDeEstado {
public:
    IntencaoConversaConsumida();
};

class ControleConversaLocal : public ControleConversaMensagens {
    Q_OBJECT
public:
    // Opens the website chat's notification settings; done once they are on screen, failing
    // when they could not be shown.
    using AbrirNotificacoes = std::function<QCoro::Task<>()>;
    // `estado` is the inbox the conversation belongs to; it outlives the controller.
    ControleConversaLocal(MensagensEstado& estado, AbrirNotificacoes abrirNotificacoes, QString caixaId,
                          QString conversaId, std::optional<SessaoDeMensagens> sessao = std::nullopt,
                          bool vistaSecundaria = false, QObject* pai = nullptr);
    ~ControleConversaLocal() override;

    static constexpr qint64 kValidadeDasPessoasMs = 120'000;
    static constexpr int kMaiorMapaDePessoas = 128; // the empty capability and 127 people
    // Templates offered at once, and how long an offer lasts.
    static constexpr int kMaiorOferta = 128;
    static constexpr qint64 kValidadeDasOfertasMs = 120'000;
    // What the AI reads of the conversation to suggest replies and to summarise, and how long
    // it may take.
    static constexpr int kTrechoDaSugestao = 40;
    static constexpr int kTrechoDoResumo = 160;
    static constexpr qint64 kPrazoDaSugestaoMs = 120'000;
    static constexpr qint64 kPrazoDoResumoMs = 150'000;

    AlvoConversaMensagens alvo() const override { return _alvo; }
    bool atual() const override;
    // The channel account while current, else none.
    std::optional<ContaMensageiro> conta() const override;
    // The inbox's change counter.
    qint64 revisao() const override;
    EstadoOperacionalConversa operacional() const override;
    // The conversation's customer-service port, made on first use (after the controller's guard)
    // and the same one after.
    PortaAtendimentoConversa* atendimento() override;
    bool vistaSecundaria() const { return _vistaSecundaria; }
    void definirVistaSecundaria(bool secundaria) { _vistaSecundaria = secundaria; }
    const SessaoDeMensagens& sessao() const { return _sessao; }

    QCoro::Task<> abrir() override;
    void fechar() override;
    // A draft the window could not keep when it closed: a line in the inbox's local log.
    void registrarFalhaDoRascunho();
    QCoro::Task<std::optional<LeituraConversaMensagens>> ler(int tamanho, qint64 antes = 0,
                                                             QString antesId = {}) override;
    QCoro::Task<> lerEstadoSite() override;
    QCoro::Task<> atualizarCaixa() override;
    QCoro::Task<bool> guardarRascunho(QString texto, QString textoEsperado) override;
    void digitando(bool ativo, QString estado = QStringLiteral("digitando"), QString ultima = {}) override;
    QCoro::Task<EnvioDaConversa> enviarTexto(QString texto, QString respondeA, QString sugestao) override;
    QCoro::Task<EnvioDaConversa> enviarNota(QString texto, QStringList mencoes) override;
    QCoro::Task<EnvioDaConversa> enviarAnexo(QByteArray bytes, QString legenda, QString mime, QString nome,
                                             bool voz) override;
    QCoro::Task<EnvioDaConversa> enviarModelo(QString capacidade, QStringList variaveis) override;
    QCoro::Task<CatalogoModelosDaConversa> carregarModelos() override;
    QCoro::Task<> verificarEnvio(QString mensagemId) override;
    QCoro::Task<> reagir(QString mensagemId, QString emoji) override;
    QCoro::Task<EnvioDaConversa> encaminhar(QString mensagemId, QString capacidade) override;
    QCoro::Task<QList<DestinoDaConversa>> destinosEncaminhamento(QString mensagemId) override;
    QCoro::Task<> fixar(QString mensagemId) override;
    QCoro::Task<QByteArray> obterMidia(QString mensagemId) override;
    QCoro::Task<QString> arquivoParaSistema(QString mensagemId) override;
    QCoro::Task<QStringList> sugerir() override;
    QCoro::Task<> descartarSugestao() override;
    QCoro::Task<QString> resumir() override;
    // Spends a capability of the last people list: POST the conversation path + "/atribuir"
    // {"user_id"}; an unknown one fails with "opcao_nao_oferecida", any after the list's 120 s
    // with "opcao_expirada" (and the list is dropped). The empty capability removes the
    // assignment at any time. The answer's "para" is applied to the inbox at once.
    QCoro::Task<> atribuir(QString capacidade) override;
    // The people who may handle the conversation (roles "dono", "administrar", "responder"),
    // at most 127, each behind a fresh capability; the empty capability stands for no one.
    QCoro::Task<QList<PessoaDaConversa>> pessoasAtribuicao() override;
    QCoro::Task<> etiquetar(QStringList etiquetas) override;
    QCoro::Task<std::optional<QString>> definirModo(ModoIaConversa modo) override;
    QCoro::Task<> assumir() override;
    QCoro::Task<> devolver() override;
    QCoro::Task<> reabrirSite() override;
    QCoro::Task<> spamSite() override;
    // The website-chat action "concluir" with {"motivo": "resolvida", "sem_resposta" or "outro"}.
    QCoro::Task<> concluirSite(MotivoConclusaoConversa motivo) override;
    QCoro::Task<> transferirSite(QString capacidade) override;
    QCoro::Task<QList<TransferenciaDaConversa>> transferenciasSite() override;
    QCoro::Task<> configurarNotificacoesSite() override;
    void dispose() override;
    bool descartado() const { return _descartado; }

    // The channel account id is "site:w" and 16 lower-case hex digits.
    bool legacySiteParaTeste() const;
    // "/site/" + the id without "site:" + "/conversa/" + the conversation id, both encoded.
    QString rotaSiteParaTeste() const;

private:
    struct ContextoDeEnvio {
        std::shared_ptr<BancoMensagens> banco;
        ContaMensageiro conta;
        ConversaMsg conversa;
        std::shared_ptr<const Mensageiro> mensageiro;
        bool humano = false; // goes out as a human agent's reply
    };
    // Proves the account may reply now: a writer role, the stored conversation, and (but for a
    // note) an open reply window or a human agent's one.
    QCoro::Task<ContextoDeEnvio> _contextoEnvio(bool nota);
    // What the server accepted: checked to be this conversation's, stored (a failure to store
    // is reported, not thrown) and the right to act checked again.
    QCoro::Task<EnvioDaConversa> _guardarAceite(MensagemMsg mensagem, bool intencaoJaGuardada);
    void _conferirDepoisDoAceite() const;
    // The message's medium: from the device's cache, else downloaded and cached.
    QCoro::Task<QByteArray> _midiaDe(MensagemMsg m);
    // The request body of the AI's help: the account, the contact's name and the newest
    // messages (internal notes left out) as {"minha", "autor", "texto"}.
    QCoro::Task<Json> _trecho(int quantas);
    QCoro::Task<Json> _pedirIa(QString caminho, int quantas, qint64 prazoMs);
    // The offered choice under a capability: an unknown one fails with "opcao_nao_oferecida";
    // once the offers expired they are dropped and any fails with "opcao_expirada".
    template <typename T>
    static T _escolha(QHash<QString, T>& ofertas, qint64& validasAteMs, const QString& capacidade);
    // `_conferir` as the store's check, safe to call after this controller is gone.
    BancoMensagens::Conferir _conferirNoBanco() const;
    template <typename T> QCoro::Task<T> _atendenteNaSessao(std::function<QCoro::Task<T>()> acao);
    void _mudou();
    void _contaMudou();
    [[noreturn]] static void _recusar();

    MensagensEstado& _estado;
    AbrirNotificacoes _abrirNotificacoes;
    SessaoDeMensagens _sessao;
    AlvoConversaMensagens _alvo;
    bool _vistaSecundaria;
    bool _descartado = false;
    bool _ultimaValidade = false;
    QHash<QString, QString> _pessoas; // capability -> user id
    qint64 _pessoasValidasAteMs = 0;
    QHash<QString, ModeloDaConversa> _modelos; // capability -> offered template
    qint64 _modelosValidosAteMs = 0;
    struct DestinoDeTransferencia {
        Json id; // a text or an integer, sent as the server gave it
        TipoTransferenciaConversa tipo = TipoTransferenciaConversa::departamento;
    };
    QHash<QString, DestinoDeTransferencia> _transferencias; // capability -> target
    qint64 _transferenciasValidasAteMs = 0;
    struct DestinoDeEncaminhamento {
        ConversaMsg conversa;
        QString mensagemId; // the message it was offered for
    };
    QHash<QString, DestinoDeEncaminhamento> _destinos; // capability -> conversation
    qint64 _destinosValidosAteMs = 0;
    QList<QMetaObject::Connection> _ligacoes;
    std::unique_ptr<PortaAtendimentoConversa> _atendimento;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);

    // Guards: the session, then `atual`; for writes also a role that may reply; for the
    // website-chat actions also a website chat of the system's own site service.
    void _conferir() const;
    void _conferirEnvio() const;
    void _conferirSite() const;

    // "/conta/" + the channel account id + "/conversa/" + the conversation id, both encoded.
    QString _caminhoDaConversa() const;

    QCoro::Task<Json> _pedir(QString metodo, QString caminho, std::optional<Json> corpo = std::nullopt,
                             bool escrita = false, qint64 prazoMs = MensagensApi::kPrazoPadraoMs);
    QCoro::Task<> _acaoSite(QString acao, Json extras = Json::object());
    QCoro::Task<> _aplicarEstadoSite(Json resposta);

    // The session's store (none when signed out or not opened), refused when it is another
    // account's; `_conferir` before and after.
    QCoro::Task<std::shared_ptr<BancoMensagens>> _banco();

    // A stored, visible, non-internal message of this conversation, else "Não foi possível salvar".
    QCoro::Task<MensagemMsg> _mensagemDoAlvo(QString mensagemId);
};
