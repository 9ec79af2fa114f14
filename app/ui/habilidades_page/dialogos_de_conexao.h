#pragma once

// The connections tab's dialogs, as centred panels over the window: how WhatsApp Business is
// used, its own-API credentials, an external database, a private mailbox, the provider sheet,
// a picker and the disconnect confirmation. What a person types is handed back once and the
// fields are emptied as the panel closes; nothing of it is kept here.

#include "core/base/json.h"
#include "ui/habilidades_page/grupos_de_conexao.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace habilidades_page {

// "coexistencia" or "api"; none when closed without a choice.
QCoro::Task<std::optional<QString>> escolherModoDoWhatsapp(QWidget* contexto);

struct DadosDoWhatsapp {
    QString numero;
    QString phoneNumberId;
    QString token;
};
QCoro::Task<std::optional<DadosDoWhatsapp>> pedirWhatsappApi(QWidget* contexto);

struct DadosDoBanco {
    QString engine = QStringLiteral("postgresql");
    QString rotulo;
    QString host;
    QString porta = QStringLiteral("5432");
    QString database;
    QString usuario;
    QString senha;
    bool ssl = true;
};
struct RespostaDoBanco {
    std::optional<DadosDoBanco> dados;
    // "Abrir MCP": nothing is sent and the page shows its MCP tab.
    bool abrirMcp = false;
};
QCoro::Task<RespostaDoBanco> pedirBanco(QWidget* contexto);
// The engine's default port: 5432 for "postgresql", 3306 for the others.
int portaPadraoDoBanco(const QString& engine);

struct DadosDoEmail {
    QString email;
    QString usuario;
    QString senha;
    QString imapHost;
    QString imapPorta = QStringLiteral("993");
    QString imapSeguranca = QStringLiteral("ssl");
    QString smtpHost;
    QString smtpPorta = QStringLiteral("465");
    QString smtpSeguranca = QStringLiteral("ssl");
};
QCoro::Task<std::optional<DadosDoEmail>> pedirEmail(QWidget* contexto);

struct OpcaoDaEscolha {
    QString rotulo; // shown as it is (names from the account)
    QString chave;
    QString valor;
};
// One option per button, in order; none when dismissed.
QCoro::Task<std::optional<QString>> escolherUma(QWidget* contexto, QString titulo,
                                                QList<OpcaoDaEscolha> opcoes);
// "Cancelar" or "Desconectar".
QCoro::Task<bool> confirmarDesconexao(QWidget* contexto, QString titulo, QString texto);

// What the provider sheet closed for.
enum class AcaoDaFicha { nada, conectar, outroNumero, outraPagina, desconectar };
struct FichaDoProvedor {
    GrupoDeConexao grupo;
    bool conectando = false;
    // No other skill switch is in flight.
    bool podeAlternar = true;
    bool whatsappPodeMais = false;
    bool metaPodeMais = false;
    // A switch was turned; a skill entry was tapped (its details open over the sheet).
    std::function<void(Json, bool)> alternar;
    std::function<void(QWidget*, Json)> abrirHabilidade;
};
QCoro::Task<AcaoDaFicha> mostrarFichaDoProvedor(QWidget* contexto, FichaDoProvedor ficha);

} // namespace habilidades_page
