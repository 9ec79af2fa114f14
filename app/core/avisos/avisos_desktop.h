#pragma once

// The client of the host's photo notices (method channel "lumora/avisos_com_foto"):
// shows a notice with the sender's picture, removes one or all, and runs the sender's
// click action when the host reports a click on the newest notice of an id.

#include "core/base/fila_serial.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// One per process, held by the notices (`Notificacoes::desktop`).
class AvisosDesktop {
public:

    // True when nothing more needs to be shown (the host showed it, or a newer call took
    // over); false when the caller should fall back to a plain notification.
    QCoro::Task<bool> mostrar(std::function<void()> tocar, int id, QString imagem, QString texto,
                              QString titulo);
    QCoro::Task<> limpar(int id);
    QCoro::Task<> limparTudo();

    int quantidadeAtivosParaTeste() const { return int(_ordem.size()); }

    static constexpr int maisAtivos = 128;

private:
    struct Ativo {
        QString marca;
        std::function<void()> tocar;
    };
    QCoro::Task<bool> _mostrar(int id, QString marca, qint64 geracao, QString imagem, QString texto,
                               QString titulo);
    void _instalarManipulador();
    bool _atual(int id, const QString& marca, qint64 geracao) const;
    void _remover(int id);

    QHash<int, Ativo> _ativos;
    QList<int> _ordem; // insertion order of _ativos
    bool _manipulador = false;
    qint64 _geracao = 0;
    FilaSerial _fila;
};
