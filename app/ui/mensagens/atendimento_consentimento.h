#pragma once

// The page on which a person who administers a WhatsApp inbox records whether one contact
// agreed to receive campaigns (its source and a reference to the evidence) or revokes it.
// The page sends nothing: it closes with the result, which the conversation's service panel
// sends through the conversation's customer-service port. Once the port stops being current
// (another account signed in) the form gives way to "A conta mudou. Abra novamente." and the
// page can only be left without a result.

#include "core/base/json.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class PortaAtendimentoConversa;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Interruptor;
class QStackedWidget;

class ConsentimentoAtendimento : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaiorFonte = 120;
    static constexpr int kMaiorEvidencia = 500;

    ConsentimentoAtendimento(PortaAtendimentoConversa* porta, std::function<bool()> atual, QString contato,
                             QWidget* pai = nullptr);

    // Whether the port the page was opened for is still current.
    bool atual() const;
    // {"contato", "finalidade", "fonte", "evidencia", "consentido"} once the button closed the
    // page; none before, and when the page was left by the back control.
    const std::optional<Json>& resultado() const { return _resultado; }

    // The trimmed texts and the switch, as the form holds them.
    QString fonte() const { return _fonte; }
    QString evidencia() const { return _evidencia; }
    bool consentido() const { return _consentido; }

Q_SIGNALS:
    // Closed by its button, with the result; or by the back control, with none.
    void concluiu(Json resultado);
    void voltou();

private:
    void _reconstruir();
    void _confirmar();
    bool _conferir();

    QPointer<PortaAtendimentoConversa> _porta;
    std::function<bool()> _atual;
    QString _contato;
    QString _fonte;
    QString _evidencia;
    bool _consentido = false;
    std::optional<Json> _resultado;

    QStackedWidget* _corpo = nullptr;
    Interruptor* _chave = nullptr;
    QLineEdit* _campoFonte = nullptr;
    QPlainTextEdit* _campoEvidencia = nullptr;
    QLabel* _erroFonte = nullptr;
    QLabel* _erroEvidencia = nullptr;
    QPushButton* _botao = nullptr;
};
