#pragma once

// The website-chat editor's advanced sections: pre-chat form, the chat's notifications,
// integrated login, departments and routing, pages, webhooks and API. They edit the editor's
// advanced record in place (the editor owns it and sends it whole on "Salvar"); the department,
// custom-field and webhook dialogs hand back their result only after they have closed.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

struct ServicosDasSecoes {
    // The chat's id once it has been saved.
    std::function<std::optional<QString>()> id;
    // The editor's key operation ("identidade", "webhook" or "api").
    std::function<void(QString tipo)> credencial;
    // The record changed (the live preview reads its pre-chat form).
    std::function<void()> mudou;
};

namespace secoes_chat_site {

// The webhook events, in their order: key and label.
const QList<std::pair<QString, QString>>& eventosDoWebhook();
// A custom field's identifier as accepted (1 to 40 letters, digits, "_" or "-").
bool identificadorValido(const QString& id);
// An outgoing webhook's address as accepted: https (any case) with a host.
bool enderecoDeWebhookValido(const QString& url);
// The guide's page on integrated login.
QString enderecoDoGuia();

} // namespace secoes_chat_site

class SecoesAvancadasDoChat : public QWidget {
    Q_OBJECT
public:
    SecoesAvancadasDoChat(Json& avancado, ServicosDasSecoes servicos, QWidget* pai = nullptr);

    // The boxes that reach the record only when saving: the consent text, the quiet hours'
    // start and end (and `fuso`, the business hours' time zone) and the page lists.
    void dobrar(Json& avancado, const QString& fuso) const;

    QCoro::Task<> _departamento(std::optional<Json> existente);
    QCoro::Task<> _campoPersonalizado();
    QCoro::Task<> _webhook();

private:
    void _redesenhar();
    void _mudou();
    QWidget* _secao(int n, const QString& titulo, const QString& icone, const QString& resumo);
    void _preChat(QVBoxLayout* v);
    void _campoPadrao(QVBoxLayout* v, const QString& campo);
    void _notificacoes(QVBoxLayout* v);
    void _identidade(QVBoxLayout* v);
    void _setores(QVBoxLayout* v);
    void _paginas(QVBoxLayout* v);
    void _webhooks(QVBoxLayout* v);
    void _botaoDeChave(QVBoxLayout* v, const QString& tipo, const QString& texto);

    Json& _avancado;
    ServicosDasSecoes _servicos;
    QVBoxLayout* _coluna = nullptr;
    QSet<int> _abertas;
    // The text controllers, made once from the record.
    QString _consentimento;
    QString _silencioInicio;
    QString _silencioFim;
    QString _paginasPermitidas;
    QString _paginasBloqueadas;
};
