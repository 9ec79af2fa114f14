#include "core/lsp/ides_externas.h"

#include "core/base/erros.h"
#include "core/nucleo/processo.h"
#include "core/nucleo/processo_solto.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

struct Candidato {
    QString id, nome;
    QStringList lugares;
    bool janela;
};

const QList<Candidato>& candidatos() {
    static const QList<Candidato> c = {
        {u"vscode"_s, u"Visual Studio Code"_s,
         {u"/Applications/Visual Studio Code.app/Contents/Resources/app/bin/code"_s, u"code"_s}, true},
        {u"cursor"_s, u"Cursor"_s, {u"/Applications/Cursor.app/Contents/Resources/app/bin/cursor"_s, u"cursor"_s}, true},
        {u"windsurf"_s, u"Windsurf"_s,
         {u"/Applications/Windsurf.app/Contents/Resources/app/bin/windsurf"_s, u"windsurf"_s}, true},
        {u"zed"_s, u"Zed"_s, {u"/Applications/Zed.app/Contents/MacOS/zed"_s, u"zed"_s}, false},
        {u"sublime"_s, u"Sublime Text"_s,
         {u"/Applications/Sublime Text.app/Contents/SharedSupport/bin/subl"_s, u"subl"_s}, false},
    };
    return c;
}

} // namespace

QStringList IdeExterna::argumentosPara(const std::optional<QString>& arquivo, const QString& pasta) const {
    QStringList a = argumentosBase;
    if (aceitaJanelaEPosicao) a << u"--reuse-window"_s;
    a << pasta;
    if (arquivo && !arquivo->trimmed().isEmpty()) {
        if (aceitaJanelaEPosicao) a << u"--goto"_s;
        a << *arquivo;
    }
    return a;
}

void IdeExterna::abrir(const std::optional<QString>& arquivo, const QString& pasta) const {
    // The person's own editor, with their whole environment (its display, its session): it
    // is theirs and outlives this program, so it is not one of its children.
    QString erro;
    if (!nucleo::abrirSolto(lancador, argumentosPara(arquivo, pasta), &erro)) throw ErroDeEstado(erro);
}

namespace IdeExternas {

QCoro::Task<std::optional<QString>> noPathParaTeste(QString comando) {
    nucleo::Pedido pedido;
    pedido.programa = u"which"_s;
    pedido.argumentos = {comando};
    const nucleo::Resultado s = co_await nucleo::executar(std::move(pedido), nucleo::Limites{65'536, 2'000});
    if (!s.completo() || !s.saiuNormalmente || s.codigo != 0) co_return std::nullopt;
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    for (const QString& linha : QString::fromUtf8(s.saida).split(quebras)) {
        const QString t = linha.trimmed();
        if (!t.isEmpty() && QFileInfo(t).isFile()) co_return t;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> resolverParaTeste(QStringList lugares) {
    static const QRegularExpression variavel(u"%([^%]+)%"_s);
    const QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const QString& bruto : lugares) {
        QString lugar;
        qsizetype de = 0;
        for (auto it = variavel.globalMatch(bruto); it.hasNext();) {
            const auto m = it.next();
            lugar += bruto.mid(de, m.capturedStart(0) - de) + ambiente.value(m.captured(1));
            de = m.capturedEnd(0);
        }
        lugar += bruto.mid(de);
        if (lugar.isEmpty()) continue;
        if (!QDir::isAbsolutePath(lugar)) {
            if (std::optional<QString> achado = co_await noPathParaTeste(lugar)) co_return achado;
            continue;
        }
        if (QFileInfo(lugar).isFile()) co_return lugar;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<IdeExterna>> detectar() {
    QList<IdeExterna> saida;
    for (const Candidato& c : candidatos()) {
        const QStringList lugares = c.lugares;
        const std::optional<QString> lancador = co_await resolverParaTeste(lugares);
        if (!lancador) continue;
        if (std::any_of(saida.begin(), saida.end(), [&c](const IdeExterna& i) { return i.id == c.id; })) continue;
        saida << IdeExterna{c.id, c.nome, *lancador, {}, c.janela};
    }
    co_return saida;
}

} // namespace IdeExternas
