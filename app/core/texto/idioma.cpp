#include "core/texto/idioma.h"

#include "core/texto/idioma_tabelas.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <memory>

namespace {

using idioma_tabelas::Lingua;

idioma::Fonte g_fonte = nullptr;

// The choice the root has now; none before it installed where it is.
EscolhaDoIdioma* escolha() {
    return g_fonte ? &g_fonte() : nullptr;
}

// The two tables of one language, in the order they are consulted; built on first use.
const std::array<idioma_tabelas::Mapa, 2>& mapasDe(int lingua) {
    static std::array<std::optional<std::array<idioma_tabelas::Mapa, 2>>, 3> mapas;
    auto& m = mapas[size_t(lingua)];
    if (!m) {
        const auto l = Lingua(lingua);
        idioma_tabelas::Mapa geral = idioma_tabelas::indexar(idioma_tabelas::geral(), l);
        for (const auto& tabela : idioma_tabelas::tabelasDasAreas())
            idioma_tabelas::acrescentar(geral, tabela, l);
        m = std::array<idioma_tabelas::Mapa, 2>{std::move(geral),
                                                idioma_tabelas::indexar(idioma_tabelas::guiaAprender(), l)};
    }
    return *m;
}

constexpr std::array<const char16_t*, 3> codigos = {u"en", u"es", u"ja"};

// The language of a code when the general table has it.
std::optional<int> linguaDoCodigo(const QString& codigo) {
    for (size_t i = 0; i < codigos.size(); ++i) {
        if (codigo == QStringView(codigos[i]) && !mapasDe(int(i))[0].isEmpty()) return int(i);
    }
    return std::nullopt;
}

// Qt's own texts (file dialogs, standard buttons, context menus of text fields) follow the
// chosen language too, from the translations Qt installs beside itself. Without them, or
// before the application exists, Qt keeps its English.
void traduzirOProprioQt(const QString& codigo) {
    static std::unique_ptr<QTranslator> atual;
    static QString carregado;
    auto* app = QCoreApplication::instance();
    if (!app || (atual && carregado == codigo)) return;
    if (atual) QCoreApplication::removeTranslator(atual.get());
    atual.reset();
    carregado = codigo;
    if (codigo == u"en") return;
    auto novo = std::make_unique<QTranslator>();
    const QString nome = codigo == u"pt" ? QStringLiteral("qtbase_pt_BR") : u"qtbase_" + codigo;
    if (!novo->load(nome, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
    QCoreApplication::installTranslator(novo.get());
    atual = std::move(novo);
}

void tornarAtual(const QString& codigo, int lingua) {
    EscolhaDoIdioma* e = escolha();
    if (!e) return;
    e->codigo = codigo;
    e->lingua = lingua;
    traduzirOProprioQt(codigo);
}

// The language subtag of a locale name ("pt-PT", "en_US.UTF-8"), lower-cased, with
// deprecated subtags replaced by their preferred values.
QString linguaCanonica(const QString& local) {
    qsizetype fim = 0;
    while (fim < local.size() && local[fim] != u'-' && local[fim] != u'_' && local[fim] != u'.' &&
           local[fim] != u'@') {
        ++fim;
    }
    const QString lingua = local.left(fim).toLower();
    static const std::pair<const char16_t*, const char16_t*> obsoletas[] = {
        {u"in", u"id"}, {u"iw", u"he"}, {u"ji", u"yi"}, {u"jw", u"jv"}, {u"mo", u"ro"},
    };
    for (const auto& [antiga, preferida] : obsoletas) {
        if (lingua == QStringView(antiga)) return QString::fromUtf16(preferida);
    }
    return lingua;
}

QStringList locaisDoAparelho() {
    if (const EscolhaDoIdioma* e = escolha(); e && e->locaisDeTeste) return *e->locaisDeTeste;
    QStringList locais = QLocale::system().uiLanguages();
    locais << QLocale::system().name();
    return locais;
}

void aplicarAparelho() {
    for (const QString& local : locaisDoAparelho()) {
        const QString lingua = linguaCanonica(local);
        if (lingua.isEmpty() || lingua == u"und") continue;
        if (lingua == u"pt") break;
        if (const auto l = linguaDoCodigo(lingua)) {
            tornarAtual(lingua, *l);
            return;
        }
    }
    tornarAtual(QStringLiteral("pt"), -1);
}

} // namespace

QString Idioma::texto(const QString& portugues) {
    const EscolhaDoIdioma* e = escolha();
    const int lingua = e ? e->lingua : -1;
    if (lingua < 0) return portugues;
    for (const idioma_tabelas::Mapa& mapa : mapasDe(lingua)) {
        const auto it = mapa.constFind(QStringView(portugues));
        if (it != mapa.cend())
            return QString::fromRawData(reinterpret_cast<const QChar*>(it->data()), it->size());
    }
    return portugues;
}

const QString& Idioma::codigo() {
    static const QString portugues = QStringLiteral("pt");
    const EscolhaDoIdioma* e = escolha();
    return e ? e->codigo : portugues;
}

QLocale Idioma::locale() {
    const EscolhaDoIdioma* e = escolha();
    if (!e || e->lingua < 0) return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return QLocale(e->codigo);
}

QList<QLocale> Idioma::locaisSuportados() {
    QList<QLocale> r{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    for (const auto& [escolha, nome] : nomes()) {
        if (!escolha.isEmpty() && escolha != u"pt") r << QLocale(escolha);
    }
    return r;
}

const std::vector<std::pair<QString, QString>>& Idioma::nomes() {
    static const std::vector<std::pair<QString, QString>> n = {
        {QString(), QStringLiteral("Como o aparelho")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
    };
    return n;
}

void Idioma::iniciar(Preferencia preferencia) {
    EscolhaDoIdioma* e = escolha();
    if (!e) return;
    e->preferencia = std::move(preferencia);
    aplicar(e->preferencia.ler ? e->preferencia.ler() : QString());
}

void Idioma::aplicar(const QString& escolha) {
    if (escolha.isEmpty()) {
        aplicarAparelho();
        return;
    }
    if (const auto l = linguaDoCodigo(escolha)) {
        tornarAtual(escolha, *l);
    } else {
        tornarAtual(QStringLiteral("pt"), -1);
    }
}

bool Idioma::revisar() {
    const EscolhaDoIdioma* e = escolha();
    if (!e) return false;
    const auto& p = e->preferencia;
    const QString escolhida = p.ler ? p.ler() : QString();
    if (!escolhida.isEmpty()) return false;
    const QString antes = e->codigo;
    aplicarAparelho();
    return antes != e->codigo;
}

QCoro::Task<> Idioma::trocar(QString escolhida) {
    // A copy: the preference may be replaced while the write is awaited.
    std::function<QCoro::Task<>(QString)> gravar;
    if (const EscolhaDoIdioma* e = escolha()) gravar = e->preferencia.gravar;
    if (gravar) co_await gravar(escolhida);
    aplicar(escolhida);
}

void Idioma::esquecerPreferencia(const void* dono) {
    if (EscolhaDoIdioma* e = escolha(); e && e->preferencia.dono == dono) e->preferencia = {};
}

void Idioma::definirLocaisDoAparelhoParaTeste(std::optional<QStringList> locais) {
    if (EscolhaDoIdioma* e = escolha()) e->locaisDeTeste = std::move(locais);
}

namespace idioma {

void instalar(Fonte fonte) {
    g_fonte = fonte;
}

QString t(const QString& portugues) {
    return Idioma::texto(portugues);
}

QStringList formas(const QString& portugues) {
    QStringList r{portugues};
    for (int lingua = 0; lingua < int(codigos.size()); ++lingua)
        for (const idioma_tabelas::Mapa& mapa : mapasDe(lingua)) {
            const auto it = mapa.constFind(QStringView(portugues));
            if (it == mapa.cend()) continue;
            if (!r.contains(it->toString())) r << it->toString();
            break;
        }
    return r;
}

QString rotuloDaMemoria(const QString& portugues, const QString& codigo) {
    static const std::array<idioma_tabelas::Mapa, 3> mapas{
        idioma_tabelas::indexar(idioma_tabelas::rotulosDosArquivosDaMemoria(), Lingua::en),
        idioma_tabelas::indexar(idioma_tabelas::rotulosDosArquivosDaMemoria(), Lingua::es),
        idioma_tabelas::indexar(idioma_tabelas::rotulosDosArquivosDaMemoria(), Lingua::ja)};
    for (size_t i = 0; i < codigos.size(); ++i) {
        if (codigo != QStringView(codigos[i])) continue;
        const auto it = mapas[i].constFind(QStringView(portugues));
        if (it != mapas[i].cend()) return it->toString();
        break;
    }
    return portugues;
}

QString rotuloDaMemoria(const QString& portugues) {
    return rotuloDaMemoria(portugues, Idioma::codigo());
}

QString tituloDaConversa(const QString& titulo) {
    const QString limpo = titulo.trimmed();
    if (limpo.isEmpty() || limpo == u"Nova conversa") return t(QStringLiteral("Nova conversa"));
    return limpo;
}

} // namespace idioma
