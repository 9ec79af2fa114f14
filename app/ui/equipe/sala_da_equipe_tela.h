#pragma once

// The screen of a team room (channel, group or direct conversation): the room's name, its
// messages as plain text in order with an unread divider from the first load, who is typing,
// the state of this desktop's sends, and a composer. It owns the room page state, which polls
// while the screen lives and stops when it goes.

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class CaixaDaEquipe;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class SalaPage;

class SalaDaEquipeTela : public QWidget {
    Q_OBJECT
public:
    SalaDaEquipeTela(const QString& salaId, const QString& equipeId, CaixaDaEquipe& caixa,
                     QWidget* pai = nullptr);
    ~SalaDaEquipeTela() override;

    SalaPage& estado() { return *_estado; }
    QListWidget* lista() const { return _lista; }
    QLineEdit* entrada() const { return _entrada; }

    // The line of one message as the list shows it.
    static QString linhaDaMensagem(const QString& autor, const QString& texto, const QString& hora,
                                   const QString& estado, bool apagada);

private:
    void _redesenhar();
    void _enviar();

    std::unique_ptr<SalaPage> _estado;
    QLabel* _titulo = nullptr;
    QLabel* _aviso = nullptr;
    QLabel* _digitando = nullptr;
    QListWidget* _lista = nullptr;
    QLineEdit* _entrada = nullptr;
    QPushButton* _enviarBotao = nullptr;
    QHash<QString, QListWidgetItem*> _itens;
    QListWidgetItem* _divisor = nullptr;
};
