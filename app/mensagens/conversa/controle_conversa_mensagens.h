#pragma once

// The one contract the conversation screen works against, whether the conversation is open in
// the main window or detached into its own messages window, and the records that cross it.
// Choices offered to the screen (people, templates, destinations, transfers) travel as
// one-time capabilities: random UUID texts standing for ids that stay in the main process.

#include "core/base/erros.h"
#include "core/base/json.h"
#include "mensagens/janela/janela_mensagens_codec.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The outcome of a conversation command is not known: it may have happened. The screen asks
// the person to check before repeating it.
class IntencaoConversaIncerta : public ErroDeEstado {
public:
    IntencaoConversaIncerta();
};

enum class ModoIaConversa { padrao, desligado, sugerir, automatico };
enum class TipoTransferenciaConversa { departamento, pessoa, agente };
// Why a website chat was concluded.
enum class MotivoConclusaoConversa { resolvida, semResposta, outro };

namespace controle_conversa {
QString nome(ModoIaConversa modo);
std::optional<ModoIaConversa> modoDe(const QString& nome);
QString nome(TipoTransferenciaConversa tipo);
} // namespace controle_conversa

struct PessoaDaConversa {
    QString capacidade;
    QString nome;
    bool souEu = false;
};

struct PessoaAtendimentoConversa {
    QString id;
    QString nome;
};

struct ModeloDaConversa {
    QString capacidade;
    QString nome;
    QString idioma;
    QString texto;
    int variaveis = 0;
    bool suportado = false;
};

struct CatalogoModelosDaConversa {
    QList<ModeloDaConversa> modelos;
    QString aviso;
};

struct DestinoDaConversa {
    QString capacidade;
    QString nome;
    QString origem; // the channel account's nickname or channel name
};

struct TransferenciaDaConversa {
    QString capacidade;
    QString nome;
    TipoTransferenciaConversa tipo = TipoTransferenciaConversa::departamento;
};

// The customer-service side panel of a conversation.
class PortaAtendimentoConversa : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The channel account and contact the port serves.
    virtual QString conta() const = 0;
    virtual QString contato() const = 0;
    // Still serving: the session, the conversation's controller and the client hold.
    virtual bool atual() const = 0;
    // The customer-service snapshot, or none.
    virtual std::optional<Json> retrato() const = 0;
    // The inbox's people, as the last load gave them.
    virtual const QList<PessoaAtendimentoConversa>& pessoas() const = 0;
    virtual QCoro::Task<> abrir() = 0;
    virtual QCoro::Task<> carregar() = 0;
    virtual QCoro::Task<> prioridade(QString prioridade) = 0;
    virtual QCoro::Task<> estado(QString estado, qint64 adiarAte) = 0;
    virtual QCoro::Task<> etiquetas(QStringList idsOferecidos) = 0;
    virtual QCoro::Task<> equipe(QString idOferecido) = 0;
    virtual QCoro::Task<> pedirAvaliacao() = 0;
    virtual QCoro::Task<> enviarResposta(QString idOferecido, QString chave) = 0;
    virtual QCoro::Task<> aplicarMacro(QString idOferecido, QString chave) = 0;
    virtual QCoro::Task<> registrarConsentimento(bool ativo, QString evidencia, QString fonte) = 0;
    virtual void dispose() = 0;

Q_SIGNALS:
    void mudou();
};

class ControleConversaMensagens : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AlvoConversaMensagens alvo() const = 0;
    // The controller still serves its conversation.
    virtual bool atual() const = 0;
    // The channel account while current, else none.
    virtual std::optional<ContaMensageiro> conta() const = 0;
    // Moves when what a reading would show may have changed: a screen reads again then.
    virtual qint64 revisao() const = 0;
    // The empty value while not current.
    virtual EstadoOperacionalConversa operacional() const = 0;
    // None while the conversation has no customer-service port.
    virtual PortaAtendimentoConversa* atendimento() = 0;

    virtual QCoro::Task<> abrir() = 0;
    virtual void fechar() = 0;
    // A page of the newest `tamanho` messages; an older page goes on from the oldest message held
    // (`antes` its second, `antesId` its id).
    virtual QCoro::Task<std::optional<LeituraConversaMensagens>> ler(int tamanho, qint64 antes = 0,
                                                                     QString antesId = {}) = 0;
    virtual QCoro::Task<> lerEstadoSite() = 0;
    virtual QCoro::Task<> atualizarCaixa() = 0;
    virtual QCoro::Task<bool> guardarRascunho(QString texto, QString textoEsperado) = 0;
    virtual void digitando(bool ativo, QString estado = QStringLiteral("digitando"), QString ultima = {}) = 0;
    virtual QCoro::Task<EnvioDaConversa> enviarTexto(QString texto, QString respondeA, QString sugestao) = 0;
    virtual QCoro::Task<EnvioDaConversa> enviarNota(QString texto, QStringList mencoes) = 0;
    virtual QCoro::Task<EnvioDaConversa> enviarAnexo(QByteArray bytes, QString legenda, QString mime,
                                                     QString nome, bool voz) = 0;
    virtual QCoro::Task<EnvioDaConversa> enviarModelo(QString capacidade, QStringList variaveis) = 0;
    virtual QCoro::Task<CatalogoModelosDaConversa> carregarModelos() = 0;
    virtual QCoro::Task<> verificarEnvio(QString mensagemId) = 0;
    virtual QCoro::Task<> reagir(QString mensagemId, QString emoji) = 0;
    virtual QCoro::Task<EnvioDaConversa> encaminhar(QString mensagemId, QString capacidade) = 0;
    virtual QCoro::Task<QList<DestinoDaConversa>> destinosEncaminhamento(QString mensagemId) = 0;
    virtual QCoro::Task<> fixar(QString mensagemId) = 0;
    virtual QCoro::Task<QByteArray> obterMidia(QString mensagemId) = 0;
    virtual QCoro::Task<QString> arquivoParaSistema(QString mensagemId) = 0;
    virtual QCoro::Task<QStringList> sugerir() = 0;
    virtual QCoro::Task<> descartarSugestao() = 0;
    virtual QCoro::Task<QString> resumir() = 0;
    virtual QCoro::Task<> atribuir(QString capacidade) = 0;
    virtual QCoro::Task<QList<PessoaDaConversa>> pessoasAtribuicao() = 0;
    virtual QCoro::Task<> etiquetar(QStringList etiquetas) = 0;
    virtual QCoro::Task<std::optional<QString>> definirModo(ModoIaConversa modo) = 0;
    virtual QCoro::Task<> assumir() = 0;
    virtual QCoro::Task<> devolver() = 0;
    virtual QCoro::Task<> reabrirSite() = 0;
    virtual QCoro::Task<> spamSite() = 0;
    virtual QCoro::Task<> concluirSite(MotivoConclusaoConversa motivo) = 0;
    virtual QCoro::Task<> transferirSite(QString capacidade) = 0;
    virtual QCoro::Task<QList<TransferenciaDaConversa>> transferenciasSite() = 0;
    virtual QCoro::Task<> configurarNotificacoesSite() = 0;
    virtual void dispose() = 0;

Q_SIGNALS:
    // What the controller shows changed (its validity included).
    void mudou();
};
