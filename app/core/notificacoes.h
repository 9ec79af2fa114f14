#pragma once

// Desktop notifications and the native background notification service. So far only
// what a chat turn and the boot ask: start and stop the background service, clear a
// conversation's notifications, show a notice, and a conversation's notification id.
// The native side (its method channel) is still missing: the calls record their state
// and what they were asked, which tests read.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class Notificacoes {
public:
    static Notificacoes& instance();

    static constexpr int idPadrao = 4300;

    QCoro::Task<> avisar(QString texto, QString titulo, int id = idPadrao);
    QCoro::Task<> limpar(int id);
    QCoro::Task<> iniciarServico(QString titulo);
    QCoro::Task<> pararServico();

    // 5000..8999 for a conversation id, from a stable hash (FNV-1a 32 of its UTF-8 bytes).
    static int idDaConversa(const QString& texto);

    bool _servicoIniciado() const { return _iniciado; }

    // Test-only: what was asked, in order.
    struct Pedido {
        QString metodo;
        QString titulo;
        QString texto;
        int id = 0;
    };
    const QList<Pedido>& _pedidos() const { return _registro; }
    void _reiniciarParaTeste();

private:
    Notificacoes() = default;
    bool _iniciado = false;
    QList<Pedido> _registro;
};
