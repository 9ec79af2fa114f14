#include "core/notificacoes.h"

Notificacoes& Notificacoes::instance() {
    static Notificacoes n;
    return n;
}

int Notificacoes::idDaConversa(const QString& texto) {
    quint32 h = 2166136261u;
    for (const char c : texto.toUtf8()) {
        h ^= static_cast<quint8>(c);
        h *= 16777619u;
    }
    return 5000 + static_cast<int>(h % 4000u);
}

QCoro::Task<> Notificacoes::avisar(QString texto, QString titulo, int id) {
    _registro.append({QStringLiteral("avisar"), titulo, texto, id});
    co_return;
}

QCoro::Task<> Notificacoes::limpar(int id) {
    _registro.append({QStringLiteral("limpar"), {}, {}, id});
    co_return;
}

QCoro::Task<> Notificacoes::iniciarServico(QString titulo) {
    _iniciado = true;
    _registro.append({QStringLiteral("iniciarServico"), titulo, {}, 0});
    co_return;
}

QCoro::Task<> Notificacoes::pararServico() {
    if (!_iniciado) co_return;
    _iniciado = false;
    _registro.append({QStringLiteral("pararServico"), {}, {}, 0});
}

void Notificacoes::_reiniciarParaTeste() {
    _iniciado = false;
    _registro.clear();
}
