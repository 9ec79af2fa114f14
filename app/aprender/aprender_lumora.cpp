/*
 * Keeps a guide's progress as a position in a list of five steps plus sets of done and skipped
 * ones, stored per account as JSON. Screens report steps to `observar`, which passes a matching
 * one to `mudar`; that changes the state, signals, and starts a save from a snapshot. `_geracao`
 * tells reports from an earlier account apart, and the numbers given to saves let only the latest
 * one set the failure flag.
 */
#include "aprender/aprender_lumora.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/nucleo/leitura_limitada.h"
#include "plataforma/pastas.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

namespace aprender {

namespace {
// The progress file is this program's own small JSON.
constexpr qint64 kTetoDoProgresso = 4 << 20;

// Read in both directions, and the names end up in saved files and in step names. After renaming
// one, a saved profile under the old name loads as none.
constexpr std::pair<PerfilAprender, const char*> kPerfis[] = {
    {PerfilAprender::iniciante, "iniciante"},
    {PerfilAprender::trabalho, "trabalho"},
    {PerfilAprender::programar, "programar"},
    {PerfilAprender::equipe, "equipe"},
};
} // namespace

QString nomeDoPerfil(PerfilAprender perfil) {
    for (const auto& [p, nome] : kPerfis)
        if (p == perfil) return QString::fromLatin1(nome);
    return QStringLiteral("iniciante");
}

std::optional<PerfilAprender> perfilDeNome(const QString& nome) {
    for (const auto& [p, texto] : kPerfis)
        if (nome == QLatin1String(texto)) return p;
    return std::nullopt;
}

} // namespace aprender

QStringList ProgressoAprender::passos() const {
    // The saved position is an index into this list, so reordering it changes which step a saved
    // guide resumes at.
    return {QStringLiteral("rascunho"), QStringLiteral("modelo"), QStringLiteral("biblioteca"),
            QStringLiteral("ajustes"),
            QStringLiteral("perfil-") + aprender::nomeDoPerfil(perfil.value_or(PerfilAprender::iniciante))};
}

std::optional<QString> ProgressoAprender::passoAtual() const {
    const QStringList todos = passos();
    if (!ativo || posicao < 0 || posicao >= todos.size()) return std::nullopt;
    return todos[posicao];
}

void ProgressoAprender::voltar() {
    if (posicao > 0) --posicao;
}

void ProgressoAprender::pular() {
    const std::optional<QString> passo = passoAtual();
    if (!passo) return;
    if (!feitos.contains(*passo)) pulados.insert(*passo);
    ++posicao;
}

bool ProgressoAprender::observar(const QString& passo) {
    // With no current step the optional is empty and differs from every name, so an inactive or
    // finished guide answers false.
    if (passoAtual() != passo) return false;
    feitos.insert(passo);
    pulados.remove(passo);
    ++posicao;
    return true;
}

Json ProgressoAprender::paraJson() const {
    Json j = Json::object();
    j["posicao"] = posicao;
    j["perfil"] = perfil ? Json(aprender::nomeDoPerfil(*perfil).toStdString()) : Json();
    j["ativo"] = ativo;
    j["simples"] = modoSimples;
    const auto lista = [](const QSet<QString>& s) {
        QStringList l(s.cbegin(), s.cend());
        // QSet has no stable order; sorting gives the same progress the same text.
        l.sort();
        Json a = Json::array();
        for (const QString& x : l)
            a.push_back(x.toStdString());
        return a;
    };
    j["feitos"] = lista(feitos);
    j["pulados"] = lista(pulados);
    return j;
}

ProgressoAprender ProgressoAprender::deJson(const Json& d) {
    ProgressoAprender p;
    if (!d.is_object()) return p;
    // Types are tested first because `get` throws on a mismatch. A negative position becomes 0;
    // one past the end is kept and reads as a finished guide.
    if (d.contains("posicao") && d["posicao"].is_number_integer())
        p.posicao = std::max(0, d["posicao"].get<int>());
    if (d.contains("perfil") && d["perfil"].is_string())
        p.perfil = aprender::perfilDeNome(QString::fromStdString(d["perfil"].get<std::string>()));
    if (d.contains("ativo") && d["ativo"].is_boolean()) p.ativo = d["ativo"].get<bool>();
    if (d.contains("simples") && d["simples"].is_boolean()) p.modoSimples = d["simples"].get<bool>();
    const auto conjunto = [&d](const char* chave) {
        QSet<QString> s;
        if (d.contains(chave) && d[chave].is_array())
            for (const Json& x : d[chave])
                if (x.is_string()) s.insert(QString::fromStdString(x.get<std::string>()));
        return s;
    };
    p.feitos = conjunto("feitos");
    p.pulados = conjunto("pulados");
    return p;
}

QString AprenderLumora::arquivoDe(const QString& dono) {
    // The account key never becomes part of a path as it is.
    const QByteArray resumo =
        QCryptographicHash::hash(dono.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return pastas::noSuporte(QStringLiteral("aprender/") + QString::fromLatin1(resumo) +
                             QStringLiteral(".json"));
}

void AprenderLumora::usarConta(const QString& dono) {
    const QString conta = dono.isEmpty() ? QStringLiteral("convidado") : dono;
    if (conta == _conta) return;
    _conta = conta;
    // Raised before `mudou` goes out, so reports carrying the old number are already dropped when
    // listeners react.
    ++_geracao;
    _falhouAoSalvar = false;
    _progresso = {};
    QFile arquivo(arquivoDe(conta));
    if (arquivo.open(QIODevice::ReadOnly)) {
        // A file past the ceiling is not this program's: read as unreadable, as a damaged one.
        std::optional<Json> dados;
        try {
            dados = json::tentarLer(
                nucleo::lerDispositivo(arquivo, aprender::kTetoDoProgresso, arquivo.fileName()));
        } catch (const nucleo::LeituraExcedida&) {
        }
        if (dados) _progresso = ProgressoAprender::deJson(*dados);
    }
    Q_EMIT mudou();
}

void AprenderLumora::mudar(const std::function<void(ProgressoAprender&)>& mudanca) {
    // Without an account yet the guest's progress is loaded first; otherwise the change would
    // start from defaults and be saved over it.
    if (_conta.isEmpty()) usarConta(QString());
    if (mudanca) mudanca(_progresso);
    Q_EMIT mudou();
    // The account and the JSON are passed as copies taken now, so a later change or account switch
    // does not alter what this save writes.
    assincrono::soltar(_salvar(_conta, _progresso.paraJson(), ++_pedidas),
                       QStringLiteral("[aprender] salvar: "));
}

QCoro::Task<> AprenderLumora::_salvar(QString conta, Json dados, int ordem) {
    bool ok = true;
    try {
        co_await ArquivoAtomico::gravarTexto(arquivoDe(conta), json::texto(dados));
    } catch (...) {
        ok = false;
    }
    // Counted before the early return, so overtaken saves also leave `gravacoesPendentes`. If save
    // 1 fails after save 2 was asked for, its order 1 no longer equals 2 and the failure is
    // ignored.
    ++_terminadas;
    // Only the latest save of the same account tells how things stand.
    if (conta != _conta || ordem != _pedidas) co_return;
    if (_falhouAoSalvar != !ok) {
        _falhouAoSalvar = !ok;
        Q_EMIT mudou();
    }
}

void AprenderLumora::observar(const QString& passo, std::optional<int> daGeracao) {
    if (daGeracao && *daGeracao != _geracao) return;
    // `mudar` signals and saves even when nothing changed, so a step that is not current has to
    // stop here.
    if (_progresso.passoAtual() != passo) return;
    mudar([passo](ProgressoAprender& p) { p.observar(passo); });
}

// Only reports the completed step; the progress is const here, and moving the guide on is left to
// the caller.
std::optional<QString> RascunhoDoGuia::editar(const QString& texto, const ProgressoAprender& progresso) {
    const QString aparado = texto.trimmed();
    // Comes before the step test, so emptying the composer clears the flag even when the guide is
    // not active.
    if (aparado.isEmpty()) _temRascunho = false;
    const std::optional<QString> passo = progresso.passoAtual();
    if (!passo) return std::nullopt;
    if (!aparado.isEmpty()) _temRascunho = true;
    // Counted in code points: an emoji that takes two UTF-16 units counts once here, where
    // `size()` on the QString would count two.
    if (*passo == u"rascunho" && aparado.toUcs4().size() >= 12) return passo;
    if (passo->startsWith(u"perfil-")) {
        int cheias = 0;
        // Blank lines between do not count: "a", "", "b", "c" makes three and completes the step.
        for (const QString& linha : aparado.split(u'\n'))
            if (!linha.trimmed().isEmpty()) ++cheias;
        if (cheias >= 3) return passo;
    }
    return std::nullopt;
}
