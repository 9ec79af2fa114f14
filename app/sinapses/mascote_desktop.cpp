#include "sinapses/mascote_desktop.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "plataforma/recursos.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

namespace mascote_desktop {

std::optional<QString> caminhoDoMascote(const QStringList& argumentos) {
    static const QString prefixo = QStringLiteral("--lumora-mascote=");
    for (const QString& a : argumentos) {
        if (!a.startsWith(prefixo)) continue;
        const QString resto = a.mid(prefixo.size()).trimmed();
        if (resto.isEmpty()) return std::nullopt;
        return resto;
    }
    return std::nullopt;
}

QCoro::Task<QWidget*> iniciarJanelaDoMascote(QString caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw ErroDeEstado(u"estado do mascote ilegível: " + caminho);
    const auto estado = json::tentarLer(f.readAll());
    if (!estado || !estado->is_object()) throw ErroDeEstado(u"estado do mascote inválido: " + caminho);
    auto* janela = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    janela->setAttribute(Qt::WA_TranslucentBackground);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    auto* col = new QVBoxLayout(janela);
    col->setContentsMargins(0, 0, 0, 0);
    auto* figura = new QLabel;
    figura->setPixmap(recursos::iconeDoApp(96));
    col->addWidget(figura);
    janela->show();
    co_return janela;
}

} // namespace mascote_desktop

MascoteDesktop& MascoteDesktop::instance() {
    static MascoteDesktop m;
    return m;
}

QCoro::Task<> MascoteDesktop::ligar(bool ligado) {
    _ligado = ligado;
    co_return;
}
