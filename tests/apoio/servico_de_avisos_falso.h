#pragma once

// A fake freedesktop notification service on the session bus (its own connection, as a
// real server is another process): records Notify and CloseNotification and emits
// ActionInvoked when a test clicks a notification.

#include "apoio/barramento_privado.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace apoio {

class ServicoDeAvisosFalso : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Aviso {
        uint id;
        QString app, titulo, corpo;
        QStringList acoes;
        QVariantMap dicas;
    };

    ServicoDeAvisosFalso();
    ~ServicoDeAvisosFalso() override;
    bool ok() const { return _ok; }

    QList<Aviso> avisos;
    QList<uint> fechados;
    QStringList capacidades{QStringLiteral("body"), QStringLiteral("actions")};

    // The person clicks notification `id` (action "default" for the notification itself).
    void acionar(uint id, const QString& acao = QStringLiteral("default"));
    // Notifications shown and not closed, oldest first.
    QList<Aviso> abertos() const;
    // The daemon ends and another one takes the name, with `capacidades` as they are then: it
    // knows nothing of what the last showed, and counts its ids from the start again.
    void trocarDeServidor();

public Q_SLOTS:
    uint Notify(const QString& app, uint substitui, const QString& icone, const QString& titulo,
                const QString& corpo, const QStringList& acoes, const QVariantMap& dicas, int expira);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& action_key);
    void NotificationClosed(uint id, uint reason);

private:
    void _tomarONome();
    void _largarONome();

    QString _nomeDaConexao;
    QDBusConnection _conexao;
    bool _ok = false;
    uint _proximo = 0;
};

// The fixture of tests that show notices: a private bus, the fake service, and the
// host's photo-notice service registered afresh on its channel.
class ComAvisosNoBarramento : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    BarramentoPrivado& bus = BarramentoPrivado::doProcesso(); // before anything touches the bus
    ServicoDeAvisosFalso servico;
};

} // namespace apoio
