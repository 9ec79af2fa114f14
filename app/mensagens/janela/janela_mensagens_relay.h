#pragma once

// The main process's end of a detached messages window: it holds the window's local
// conversation controller and carries out every command the child sends on it, turning each
// result into a JSON value (the conversation documents of the codec). It decides whether the
// window is still valid, moves attachments up from the child in 64 KiB chunks (one upload at
// a time, 120 s at most), hands message media down in chunks with the whole medium's size and
// SHA-256, keeps documents under the answer size limit and revokes everything once the
// conversation, the account or the window stops being valid.

#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "mensagens/janela/janela_mensagens_codec.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class ControleConversaLocal;
class ServidorJanelaMensagens;

class RelayPaiConversaMensagens : public QObject {
    Q_OBJECT
public:
    // A document the child would not be able to take in one answer: 1 MiB minus 1 KiB.
    static constexpr qint64 maiorDocumento = 1'047'552;
    static constexpr qint64 maiorAnexo = 16'777'216;
    static constexpr qint64 parteDoAnexo = 65'536;
    static constexpr qint64 validadeDoUploadMs = 120'000;
    static constexpr int paginaPadrao = 80;

    // Builds the relay and opens the window's loopback server on it. Fails with
    // ComandoJanelaMensagensRecusado("sessaoRevogada") when the window is no longer valid, or
    // with the server's failure to open.
    static QCoro::Task<std::unique_ptr<RelayPaiConversaMensagens>>
    abrir(std::function<bool()> valida, AparenciaJanelaConversa aparencia, ControleConversaLocal* controle);

    // `controle` is not owned (the opener disposes it) and must outlive the relay's revocation;
    // the relay itself is destroyed only after `revogar` ended (it waits for running commands).
    // Without `abrir` the relay has no server: it only carries out commands.
    RelayPaiConversaMensagens(std::function<bool()> valida, AparenciaJanelaConversa aparencia,
                              ControleConversaLocal* controle, QObject* pai = nullptr);
    ~RelayPaiConversaMensagens() override;

    const AlvoConversaMensagens& alvo() const { return _alvo; }
    // The server's port and token, from which the child's launch arguments are made.
    const ConfiguracaoJanelaMensagens& configuracao() const;
    ServidorJanelaMensagens* servidor() const { return _servidor.get(); }
    // Work in progress: a command running, an upload open (expired ones dropped first), else
    // the server's own activity.
    bool emAtividade();
    // Revokes once: every later command is refused with "sessaoRevogada", running commands are
    // waited for, then the controller's view is closed. Every caller awaits the same revocation.
    QCoro::Task<> revogar();
    bool revogado() const { return _revogado; }

    // The window may still be served: not revoked, the opener's check holds, the controller is
    // current, on the same target, and its account is the same channel account.
    bool validaParaTeste() const;
    // After dropping an expired upload: whether an upload is open.
    bool temUploadParaTeste();
    // Carries out one checked command. Null stands for no result. Refusals are
    // ComandoJanelaMensagensRecusado with their code; an accepted send whose local step failed
    // is ComandoJanelaMensagensConsumido; a website send stored but unconfirmed is
    // IntencaoConversaIncerta.
    QCoro::Task<Json> executarParaTeste(ComandoJanelaMensagens comando, Json argumentos);

Q_SIGNALS:
    // The controller changed and the window is no longer valid: the relay is revoking itself.
    void invalidou();

private:
    struct Upload {
        QString uploadcap;
        QString nome;
        QString mime;
        qint64 total = 0;
        QString legenda;
        bool voz = false;
        qint64 expiraEmMs = 0;
        QByteArray bytes;
        int proximoIndice = 0;
    };
    struct Midia {
        QString mensagemId;
        QByteArray bytes;
        QString sha256;
    };

    void _conferir(bool escrita = false);
    void _mudou();
    void _fecharUpload();
    void _soltarUploadVencido();
    Upload& _upload(const Json& argumentos);
    QCoro::Task<Json> _executarComando(ComandoJanelaMensagens comando, Json argumentos);
    QCoro::Task<Json> _parteDaMidia(Json argumentos);
    QCoro::Task<Json> _documentoDeAtendimento();
    Json _retratoDaLeitura(const LeituraConversaMensagens& leitura);
    QCoro::Task<> _revogarUmaVez();

    std::unique_ptr<ServidorJanelaMensagens> _servidor;
    std::function<bool()> _validaDoAbridor;
    AparenciaJanelaConversa _aparencia;
    QPointer<ControleConversaLocal> _controle;
    AlvoConversaMensagens _alvo;
    std::optional<Upload> _uploadAberto;
    relogio::Temporizador _prazoDoUpload;
    std::optional<Midia> _midia;
    quint64 _geracao = 0;
    int _emExecucao = 0;
    bool _revogado = false;
    QMetaObject::Connection _ligacao;
    // The one revocation: done once it finished, fired then.
    struct Revogacao {
        bool feita = false;
        espera_com_prazo::Gatilho fim;
    };
    std::shared_ptr<Revogacao> _revogacao;
    // Exists while commands run; fires when the last one ends.
    std::shared_ptr<espera_com_prazo::Gatilho> _ocioso;
};
