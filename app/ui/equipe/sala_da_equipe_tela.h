#pragma once

// The screen of a team room (channel, group or direct conversation): the room's name, its
// messages as bubbles on the conversation timeline with the unread divider from the first
// load, ticks and read marks, attachments, who is typing, and a composer. It owns the room
// page state, which polls while the screen lives and stops when it goes.

#include "equipe/equipe_estado.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class CaixaDaEquipe;
class QLabel;
class QLineEdit;
class ConversaEntrePessoas;
class QPushButton;
class SalaPage;

class SalaDaEquipeTela : public QWidget {
    Q_OBJECT
public:
    SalaDaEquipeTela(const QString& salaId, const QString& equipeId, CaixaDaEquipe& caixa,
                     QWidget* pai = nullptr);
    ~SalaDaEquipeTela() override;

    SalaPage& estado() { return *_estado; }
    ConversaEntrePessoas* conversa() const { return _conversa; }
    QLineEdit* entrada() const { return _entrada; }
    const std::optional<EquipeApi::Credencial>& credencial() const { return _credencial; }

private:
    void _redesenhar();
    void _enviar();
    QCoro::Task<> _buscarCredencial();

    std::unique_ptr<SalaPage> _estado;
    QLabel* _titulo = nullptr;
    QLabel* _aviso = nullptr;
    QLabel* _digitando = nullptr;
    ConversaEntrePessoas* _conversa = nullptr;
    QLineEdit* _entrada = nullptr;
    QPushButton* _enviarBotao = nullptr;
    std::optional<EquipeApi::Credencial> _credencial;
};
