#pragma once

// The messages window's link to the main process: connects by asking the main
// process's messages-window server for a pulse (GET "/pulso" with the window's token),
// then pulses every 2 s; once the main process is gone or says the window is no longer
// valid, the controller becomes invalid and notifies. It carries the appearance the
// window takes from the main process and the conversation it shows.

#include "mensagens/janela_mensagens_protocolo.h"

#include "core/base/relogio.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

class QNetworkAccessManager;

class ControleConversaRemoto : public QObject {
    Q_OBJECT
public:
    struct Aparencia {
        QString modoTema = QStringLiteral("system");
        double escalaTexto = 1.0;
        QString idioma = QStringLiteral("pt");
    };

    // A connected controller; fails (after disposing of itself) when the main process
    // cannot be reached or does not accept the window.
    static QCoro::Task<std::unique_ptr<ControleConversaRemoto>>
    conectar(ConfiguracaoJanelaMensagens configuracao);

    ~ControleConversaRemoto() override;

    bool valido() const { return _valido; }
    bool conectado() const { return _conectado; }
    bool descartado() const { return _descartado; }
    const Aparencia& aparencia() const { return _aparencia; }
    const QString& contaDoAlvo() const { return _conta; }
    const QString& conversaDoAlvo() const { return _conversa; }

    void dispose();

    static constexpr qint64 pulsoMs = 2'000;

Q_SIGNALS:
    void mudou();

private:
    explicit ControleConversaRemoto(ConfiguracaoJanelaMensagens configuracao);
    // True when the main process answered the pulse route correctly.
    QCoro::Task<bool> _pulso();
    void _aoPulsar();
    void _invalidar();

    ConfiguracaoJanelaMensagens _configuracao;
    std::unique_ptr<QNetworkAccessManager> _rede;
    relogio::Temporizador _temporizador;
    Aparencia _aparencia;
    QString _conta, _conversa;
    bool _valido = true;
    bool _conectado = false;
    bool _descartado = false;
    bool _pulsando = false;
};
