#pragma once

// Desktop notifications on Linux: the freedesktop Notifications service on the session
// bus (Notify, CloseNotification, ActionInvoked, NotificationClosed). Calls are
// asynchronous; without a session bus or a notification service nothing is shown and
// `mostrar` answers none.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace plataforma {

class NotificacoesFreedesktop : public QObject {
    Q_OBJECT
public:
    static NotificacoesFreedesktop& instance();

    struct Aviso {
        QString titulo;
        QString corpo;
        QString imagem;    // absolute path of a picture, or empty
        QStringList acoes; // pairs of action key and label; "default" is the click on the notice
    };

    // The service's id of the shown notification; none when it could not be shown.
    QCoro::Task<std::optional<uint>> mostrar(Aviso aviso);
    QCoro::Task<> fechar(uint id);
    // Closes every notification this process showed that is still open, whoever showed it.
    QCoro::Task<> fecharTodas();

    // The application name every notification carries.
    static QString nomeDoApp();

Q_SIGNALS:
    void acionado(uint id, const QString& acao);
    void fechado(uint id, uint motivo);

private Q_SLOTS:
    void _aoAcionar(uint id, const QString& acao);
    void _aoFechar(uint id, uint motivo);
    void _aoTrocarDeServidor();

private:
    NotificacoesFreedesktop();
    QCoro::Task<QStringList> _lerCapacidades();
    // Both are the current server's: a server that ends (a restarted daemon, another one taking
    // the name) takes them with it.
    std::optional<QStringList> _capacidades;
    QSet<uint> _abertas; // shown by this process and not closed yet
    quint64 _servidor = 0; // how many times the name changed hands: an answer of an earlier server is not kept
};

// A plain notification: one title, one body, optional buttons, and a signal for each click;
// shown, closed and destroyed through the service above.
class AvisoSimples : public QObject {
    Q_OBJECT
public:
    AvisoSimples(QString titulo, QString corpo, QStringList botoes = {});
    ~AvisoSimples() override;

    const QString& identificador() const { return _identificador; }
    const QString& titulo() const { return _titulo; }
    const QString& corpo() const { return _corpo; }
    const QStringList& botoes() const { return _botoes; }
    // The service's id while shown.
    std::optional<uint> idNoServico() const { return _id; }

    // Throws std::runtime_error when the notification could not be shown.
    QCoro::Task<> mostrar();
    QCoro::Task<> fechar();

Q_SIGNALS:
    // The person clicked the notice itself.
    void clicado();
    // The person clicked the button of that index.
    void botaoClicado(int indice);

private:
    void _aoAcionar(uint id, const QString& acao);

    QString _identificador;
    QString _titulo, _corpo;
    QStringList _botoes;
    std::optional<uint> _id;
};

} // namespace plataforma
