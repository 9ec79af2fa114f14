#pragma once

// The connect form of one bot channel (LINE or Telegram), shown in a dialog by the bot
// channels card. It checks the fields, hands the body to the card's send function and shows
// the result: for LINE, the webhook address to paste into LINE's console. The bot's secrets
// live only in the form's fields: they go to the account server in the request body and are
// cleared as soon as the server accepted them; nothing of them is stored or logged.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

enum class CanalBot { line, telegram };

namespace canais_bot {

// Every bot channel, in the order the card lists them.
const QList<CanalBot>& canais();
// The key of the server's "canais" map, of paths and of element keys.
QString chave(CanalBot canal);
QString nomeDe(CanalBot canal);

} // namespace canais_bot

namespace formulario_canal_bot {

// The first failing rule's message for the fields as typed (token and Channel ID are
// trimmed here; the Channel secret counts as typed, blanks included), or "" when they pass.
QString problemaDosCampos(CanalBot canal, const QString& token, const QString& channelId,
                          const QString& channelSecret);
// The body of POST "/bots/<key>/conectar", keys in the server's order.
Json corpoDoPedido(CanalBot canal, const QString& apelido, const QString& token, const QString& channelId,
                   const QString& channelSecret);

} // namespace formulario_canal_bot

class FormularioCanalBot : public QWidget {
    Q_OBJECT
public:
    // Takes the request body and answers the server's answer, failing on any error.
    using Envio = std::function<QCoro::Task<Json>(Json corpo)>;
    static constexpr int kMaiorCampo = 60;
    static constexpr int kMaiorSegredo = 4096;

    FormularioCanalBot(CanalBot canal, Envio enviar, QWidget* pai = nullptr);

    CanalBot canal() const { return _canal; }
    bool pronto() const { return _pronto; }
    bool enviando() const { return _enviando; }
    const QString& erro() const { return _erro; }
    const QString& webhook() const { return _webhook; }

    // Ignored while a send is under way.
    QCoro::Task<> _enviar();

Q_SIGNALS:
    // "Cancelar" or "Fechar": the dialog closes with whether the bot was connected.
    void fechar(bool pronto);

private:
    QLineEdit* _campo(const QString& chave, const QString& rotulo, QLineEdit* campo, bool segredo = false);
    void _limparSegredos();
    void _redesenhar();

    CanalBot _canal;
    Envio _envio;
    bool _enviando = false;
    bool _pronto = false;
    QString _erro;
    QString _webhook;
    QLineEdit* _apelido = nullptr;
    QLineEdit* _channelId = nullptr;
    QLineEdit* _segredo = nullptr;
    QLineEdit* _token = nullptr;
    QVBoxLayout* _coluna = nullptr;
    QLabel* _titulo = nullptr;
    QWidget* _campos = nullptr;
    QWidget* _depois = nullptr;
    QLabel* _textoDoWebhook = nullptr;
    QLabel* _textoDoErro = nullptr;
    QPushButton* _cancelar = nullptr;
    QPushButton* _conectar = nullptr;
    QWidget* _girador = nullptr;
};
