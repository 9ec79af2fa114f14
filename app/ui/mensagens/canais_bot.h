#pragma once

// The bot channels of the inbox (LINE and Telegram): a card that lists the channels the
// account server offers, opens the connect form of one, and lists the connected bot accounts
// with a disconnect button. The server receives the bots' messages; the app only hands it the
// bot's credentials and removes a bot account again. Answers that arrive after the person
// switched accounts are dropped.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"
#include "ui/mensagens/formulario_canal_bot.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace canais_bot {
// The ids the disconnect button acts on: the channel key, ":" and 1 to 30 digits.
bool idDesconectavel(const QString& id);
} // namespace canais_bot

class CanaisBot : public QWidget {
    Q_OBJECT
public:
    explicit CanaisBot(QWidget* pai = nullptr);

    // The last answer of GET "/bots" (an empty map before the first one and after a switch).
    const Json& resposta() const { return _resposta; }

    QCoro::Task<> _carregar();
    QCoro::Task<> _conectar(CanalBot canal);
    QCoro::Task<> _desconectar(Json conta);

Q_SIGNALS:
    // A load's answer was taken.
    void carregou();

private:
    void _mudou();
    void _redesenhar();
    bool _ofertado(CanalBot canal) const;

    Json _resposta = Json::object();
    SessaoDeMensagens _sessao;
    QVBoxLayout* _linhas = nullptr;
};
