#pragma once

// The SSH connections of the settings' connections page: every SSH project registered on
// this device with its server and the state of the terminal aimed at it (connected,
// connecting, reconnecting, its last failure, or disconnected), and per connection
// "Conectar" (the SSH form filled with the server, at the side), "Testar" (the stored
// credentials tried without keeping the connection), "Terminal" (that terminal's view in a
// panel), "Editar" (the form filled, a test required) and "Excluir" (asked first: the stored
// password and key path are forgotten and the place removed; its conversations stay).
// "Nova conexão" opens the form with a required test on the terminal used without a
// conversation. Names and servers are shown as plain text.

#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class ListaDeConversas;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SessaoDaConta;

class ConexoesSsh : public QWidget {
    Q_OBJECT
public:
    ConexoesSsh(SessaoDaConta& sessao, ListaDeConversas& lista, QWidget* pai = nullptr);
    ~ConexoesSsh() override;

    // The server of an SSH project.
    static Servidor servidorDe(const Projeto& p);
    // The state line of a connection: its terminal's state, or "Desconectado" without one.
    static QString estadoDe(const std::shared_ptr<Terminal>& terminal);

    // The actions, also pressed by the rows' buttons.
    QCoro::Task<> conectar(Projeto p);
    QCoro::Task<> testar(Projeto p);
    QCoro::Task<> abrirTerminal(Projeto p);
    QCoro::Task<> nova(std::optional<Projeto> pre);
    QCoro::Task<> excluir(Projeto p);

Q_SIGNALS:
    // A test ended (its line is shown under the connection).
    void testado(QString nome);

private:
    void _reconstruir();
    std::shared_ptr<Terminal> _terminalDe(const Projeto& p) const;

    SessaoDaConta& _sessao;
    ListaDeConversas& _lista;
    QVBoxLayout* _linhas = nullptr;
    // The last test's line per connection name.
    QHash<QString, QString> _testes;
    QMetaObject::Connection _projetos;
    QMetaObject::Connection _terminais;
};
