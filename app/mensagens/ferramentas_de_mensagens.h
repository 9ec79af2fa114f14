#pragma once

// Six tools over the person's business inbox for the chat assistant: list conversations,
// read one, search, gather one day's messages, leave a draft reply and send a text the
// person confirms. Everything read comes from this device's encrypted store through the
// messaging state; only sending reaches the server. Reading needs the "mensagens" door;
// a draft is asked for like any change (and always when it would replace the person's own
// draft, which is never overwritten if it changed meanwhile); a send is always confirmed by
// the person, whatever the door's level. Customers' messages are outside text: they reach
// the model only as the output of these tools. A call never throws: it answers a result.

#include "core/base/json.h"
#include "core/portas/transport_tipos.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class MensagensEstado;
class Permissoes;

class FerramentasDeMensagens {
public:
    // The inbox they read and write, and the permissions that guard them; both outlive this.
    FerramentasDeMensagens(MensagensEstado& estado, Permissoes& permissoes);

    struct Resultado {
        bool ok = false;
        QString rotulo;
        QString saida;
    };

    // None while no channel account is connected or the door is refused; the two writing
    // tools only when some account lets the person answer.
    QList<FerramentaSpec> especs(const Zona& zona) const;
    QCoro::Task<Resultado> executar(Zona zona, QString nome, Json argumentos) const;
    // True for "mensagens_enviar" and "mensagens_rascunhar".
    static bool escreve(const QString& nome);

private:
    MensagensEstado& _estado;
    Permissoes& _permissoes;
};
