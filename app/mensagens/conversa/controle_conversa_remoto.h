#pragma once

// The conversation controller of a detached messages window. The window has no store and no
// account session: every operation becomes a window command sent to the main process, which
// carries it out on the conversation's local controller. The controller keeps its own copy
// of the conversation (the newest messages, the channel account, who handles it) under a
// revision, refreshes it every 2 s and gives up for good once the main process revokes the
// window, an answer names another conversation or the link to the main process closes.
//
// Not yet: the website chat's notification settings are not shown in the main window for a
// window's request.

#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

// What the controller needs of the window's link to the main process: one command at a time
// answered by a response frame, the pulse, and closing.
class LigacaoJanelaMensagens {
public:
    virtual ~LigacaoJanelaMensagens() = default;
    virtual QCoro::Task<RespostaJanelaMensagens> executar(ComandoJanelaMensagens comando,
                                                          Json argumentos) = 0;
    virtual QCoro::Task<bool> pulso() = 0;
    virtual void fechar() = 0;
    virtual bool fechada() const = 0;
};

class ControleConversaRemoto;

// The customer-service side panel's port in the window: every action is a command, and its
// answer replaces the snapshot and the people.
class AtendimentoRemotoConversa : public PortaAtendimentoConversa {
    Q_OBJECT
public:
    explicit AtendimentoRemotoConversa(ControleConversaRemoto* controle);

    QString conta() const override;
    QString contato() const override;
    bool atual() const override;
    std::optional<Json> retrato() const override;
    const QList<PessoaAtendimentoConversa>& pessoas() const override { return _pessoas; }
    QCoro::Task<> abrir() override;
    QCoro::Task<> carregar() override;
    QCoro::Task<> prioridade(QString prioridade) override;
    QCoro::Task<> estado(QString estado, qint64 adiarAte) override;
    QCoro::Task<> etiquetas(QStringList idsOferecidos) override;
    QCoro::Task<> equipe(QString idOferecido) override;
    QCoro::Task<> pedirAvaliacao() override;
    QCoro::Task<> enviarResposta(QString idOferecido, QString chaveDaTentativa) override;
    QCoro::Task<> aplicarMacro(QString idOferecido, QString chaveDaTentativa) override;
    QCoro::Task<> registrarConsentimento(bool ativo, QString evidencia, QString fonte) override;
    void dispose() override;

    void limpar();

private:
    ControleConversaRemoto* _controle;
    std::optional<Json> _retrato;
    QList<PessoaAtendimentoConversa> _pessoas;
    bool _descartado = false;

    // Sends one customer-service command and takes the snapshot and people of its answer; an
    // answer about another conversation fails with "atendimento_alheio" and changes nothing.
    QCoro::Task<> _acao(ComandoJanelaMensagens comando, Json argumentos = Json::object());
};

class ControleConversaRemoto : public ControleConversaMensagens {
    Q_OBJECT
public:
    static constexpr qint64 pulsoMs = 2'000;
    static constexpr qint64 intervaloDaDigitacaoMs = 3'000;
    static constexpr int janelaInicial = 80;
    static constexpr int maiorPagina = 200;
    static constexpr qint64 parteDoAnexo = 65'536;
    static constexpr qint64 maiorAnexo = 16'777'216;

    // A live controller over the window's loopback client; fails (after disposing of itself
    // and closing the client) when the first page cannot be read.
    static QCoro::Task<std::unique_ptr<ControleConversaRemoto>>
    conectar(ConfiguracaoJanelaMensagens configuracao);
    // The same over a given link.
    static QCoro::Task<std::unique_ptr<ControleConversaRemoto>>
    conectarPorParaTeste(std::unique_ptr<LigacaoJanelaMensagens> ligacao);

    ~ControleConversaRemoto() override;

    bool valido() const { return _valido; }
    bool conectado() const { return _conectado; }
    bool descartado() const { return _descartado; }
    // Valid, connected and not disposed.
    bool vivo() const { return _valido && _conectado && !_descartado; }
    qint64 revisao() const override { return _revisao; }
    int tamanhoDaJanela() const { return _tamanhoDaJanela; }
    const AparenciaJanelaConversa& aparencia() const { return _aparencia; }
    std::optional<ContaMensageiro> conta() const override { return _conta; }
    // The conversation as last read (none while invalid).
    std::optional<LeituraConversaMensagens> leituraAtual() const;
    QString contaDoAlvo() const { return _alvo ? _alvo->caixaId : QString(); }
    QString conversaDoAlvo() const { return _alvo ? _alvo->conversaId : QString(); }

    AlvoConversaMensagens alvo() const override { return _alvo.value_or(AlvoConversaMensagens{}); }
    bool atual() const override { return vivo(); }
    EstadoOperacionalConversa operacional() const override { return _operacional; }
    PortaAtendimentoConversa* atendimento() override { return _porta.get(); }

    QCoro::Task<> abrir() override;
    void fechar() override;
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
    QCoro::Task<> atribuir(QString capacidade) override;
    QCoro::Task<QList<PessoaDaConversa>> pessoasAtribuicao() override;
    QCoro::Task<> etiquetar(QStringList etiquetas) override;
    QCoro::Task<std::optional<QString>> definirModo(ModoIaConversa modo) override;
    QCoro::Task<> assumir() override;
    QCoro::Task<> devolver() override;
    QCoro::Task<> reabrirSite() override;
    QCoro::Task<> spamSite() override;
    QCoro::Task<> concluirSite(MotivoConclusaoConversa motivo) override;
    QCoro::Task<> transferirSite(QString capacidade) override;
    QCoro::Task<QList<TransferenciaDaConversa>> transferenciasSite() override;
    QCoro::Task<> configurarNotificacoesSite() override;
    void dispose() override;

    // Sends one command and answers its "dados" (null without); every other outcome fails:
    // refusals with their code, uncertain outcomes with IntencaoConversaIncerta, an accepted
    // send with IntencaoConversaConsumida; a revoked or closed window invalidates first.
    QCoro::Task<Json> mandarParaTeste(ComandoJanelaMensagens comando, Json argumentos = Json::object());
    // Runs `pulsoParaTeste` once (the 2 s timer does it too).
    QCoro::Task<> pulsoParaTeste();
    QCoro::Task<> _sincronizar();

private:
    friend class AtendimentoRemotoConversa;
    explicit ControleConversaRemoto(std::unique_ptr<LigacaoJanelaMensagens> ligacao);

    QCoro::Task<std::optional<LeituraConversaMensagens>> _buscar(int tamanho, qint64 antes, QString antesId);
    QCoro::Task<Json> _pagina(int tamanho, qint64 antes, QString antesId);
    void _conferirSnapshot(const Json& pagina);
    // The digest of a reading with the account and operational state held.
    QString _resumoDe(const LeituraConversaMensagens& leitura) const;
    // The pulse of a window grown past one page: only its newest page is read; when it differs
    // from the newest part of the reading held it is merged in and the revision moves.
    QCoro::Task<> _conferirPaginaNova();
    LeituraConversaMensagens _copiarLeitura(const LeituraConversaMensagens& leitura) const;
    QCoro::Task<> _acao(ComandoJanelaMensagens comando, Json argumentos = Json::object());
    QCoro::Task<EnvioDaConversa> _envio(ComandoJanelaMensagens comando, Json argumentos,
                                        bool encaminhado = false);
    void _sinal(ComandoJanelaMensagens comando, Json argumentos);
    void _atualizarDepois();
    void _emitir();
    void _invalidar();
    void _publicarDigitacao();
    [[noreturn]] static void _recusar();

    // One fetch of the newest page that several readers share.
    struct Busca {
        int tamanho = 0;
        bool feita = false;
        std::optional<LeituraConversaMensagens> leitura;
        std::exception_ptr erro;
        espera_com_prazo::Gatilho fim;
    };

    // Shared with the waits in flight, so a command's frame never outlives its link.
    std::shared_ptr<LigacaoJanelaMensagens> _ligacao;
    std::unique_ptr<AtendimentoRemotoConversa> _porta;
    std::optional<AlvoConversaMensagens> _alvo;
    AparenciaJanelaConversa _aparencia;
    std::optional<ContaMensageiro> _conta;
    std::optional<LeituraConversaMensagens> _leitura;
    EstadoOperacionalConversa _operacional;
    relogio::Temporizador _temporizadorDoPulso;
    relogio::Temporizador _temporizadorDaDigitacao;
    std::optional<Json> _digitacaoPendente;
    qint64 _ultimaDigitacaoMs = -1;
    bool _valido = true;
    bool _conectado = false;
    bool _descartado = false;
    bool _pulsando = false;
    qint64 _revisao = 0;
    int _tamanhoDaJanela = janelaInicial;
    std::shared_ptr<Busca> _emVoo;
    QString _ultimoResumo;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};
