#include "sinapses/mascote_desktop.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/nucleo/leitura_limitada.h"
#include "plataforma/canal_de_metodos.h"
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

QCoro::Task<QWidget*> iniciarJanelaDoMascote(QString caminho, QWidget* janela) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw ErroDeEstado(u"estado do mascote ilegível: " + caminho);
    // The state the main window wrote for this one: a small object.
    constexpr qint64 kTetoDoEstado = 1 << 20;
    const auto estado = json::tentarLer(nucleo::lerDispositivo(f, kTetoDoEstado, caminho));
    if (!estado || !estado->is_object()) throw ErroDeEstado(u"estado do mascote inválido: " + caminho);
    auto* col = new QVBoxLayout(janela);
    col->setContentsMargins(0, 0, 0, 0);
    auto* figura = new QLabel;
    figura->setPixmap(recursos::iconeDoApp(96));
    figura->setFixedSize(96, 96);
    col->addStretch(1);
    col->addWidget(figura, 0, Qt::AlignHCenter);
    janela->resize(168, 280);
    col->activate();

    CanalDeMetodos& canal = CanalDeMetodos::de(u"lumora/sinapse_janela"_qs);
    const QRect r = figura->geometry();
    // Named before the co_awaits (see core/base/gcc12.h).
    const QString transparencia = u"transparencia"_qs, mostrar = u"mostrarSemFoco"_qs,
                  regiao = u"regiaoEntrada"_qs;
    const Json nada = nullptr;
    const Json retangulos = {
        {"rects",
         Json::array({Json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}}})}};
    co_await canal.invocar(transparencia, nada);
    co_await canal.invocar(mostrar, nada);
    co_await canal.invocar(regiao, retangulos);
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
