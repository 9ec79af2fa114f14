/*
 * Gives the model tools to search, read, list and write the notes of one connected Obsidian vault.
 * A call enters through executar, which checks the connection and the permission and turns
 * failures into a Resultado; _executar then picks the tool by name and works on a storage object
 * made for that call. Paths the model gives are cleaned by caminhoSeguro before they reach the
 * storage. Each write follows the same order: the person approves, the storage writes, and the
 * note is read back to confirm it. The link (root and name) and the cache of note texts are shared
 * between calls, and the cache's character counter must change with its entries.
 */
#include "core/obsidian/cofre_obsidian.h"

#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

// ---- Pure rules

namespace obsidian {

// Brings a path to the one form the storage expects, or throws CaminhoForaDoCofre. With `nota`
// set, ".\Projetos\\Ideias/" becomes "./Projetos//Ideias/", loses "./", the doubled slash and the
// last one, and ends as "Projetos/Ideias.md". Folders are passed without `nota` and get no suffix.
QString caminhoSeguro(const QString& caminho, bool nota) {
    QString c = caminho.trimmed();
    // Must come before the split: otherwise "a\..\b" would be a single segment and its ".." would
    // go unseen.
    c.replace(u'\\', u'/');
    while (c.startsWith(u"./"_s)) c.remove(0, 2);
    static const QRegularExpression barras(u"/{2,}"_s);
    c.replace(barras, u"/"_s);
    if (c.endsWith(u'/')) c.chop(1);
    // Refuses a drive letter with or without a slash after it, as in "C:/x" and "C:x".
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    const QStringList segmentos = c.split(u'/');
    // Dot segments inside the path are refused, not resolved: "a/./b" throws. After the collapsing
    // above, an empty segment means an empty path or one that starts with a slash.
    const bool segmentoRuim = std::any_of(segmentos.begin(), segmentos.end(), [](const QString& s) {
        return s.isEmpty() || s == u".."_s || s == u"."_s;
    });
    if (c.isEmpty() || c.startsWith(u'/') || unidade.match(c).hasMatch() || segmentoRuim)
        throw CaminhoForaDoCofre(u"Caminho \""_s + caminho +
                                 u"\" recusado: use um caminho relativo ao cofre, sem \"..\"."_s);
    // Tested on the cleaned path, so "./.obsidian/x" and ".obsidian\x" are caught as well.
    if (segmentos.first() == u".obsidian"_s || segmentos.first() == u".trash"_s)
        throw CaminhoForaDoCofre(u"A pasta \""_s + segmentos.first() +
                                 u"\" é do próprio Obsidian e fica fora do alcance."_s);
    // The case is ignored so that "Ideias.MD" does not become "Ideias.MD.md".
    if (nota && !c.endsWith(u".md"_s, Qt::CaseInsensitive)) c += u".md"_s;
    return c;
}

namespace {

// January first, since the month number less one is the index.
const QStringList& meses() {
    static const QStringList m = {u"janeiro"_s, u"fevereiro"_s, u"março"_s,    u"abril"_s,
                                  u"maio"_s,    u"junho"_s,     u"julho"_s,    u"agosto"_s,
                                  u"setembro"_s, u"outubro"_s,  u"novembro"_s, u"dezembro"_s};
    return m;
}

// Monday first, as Qt numbers the days from 1 for Monday to 7 for Sunday: Sunday is index 6.
const QStringList& diasDaSemana() {
    static const QStringList d = {u"segunda"_s, u"terça"_s, u"quarta"_s, u"quinta"_s,
                                  u"sexta"_s,   u"sábado"_s, u"domingo"_s};
    return d;
}

// Pads but never cuts: 7 gives "07", 123 stays "123".
QString doisDigitos(int n) {
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

// Scans the format from left to right, replacing date tokens, taking bracketed text literally and
// copying the rest. "[Dia] DD-MM" on 5 March gives "Dia 05-03". The date must be valid: an invalid
// one has month 0 and weekday 0, which would index before the start of the name lists.
QString formatarDataObsidian(const QDateTime& quando, const QString& formato) {
    const QDate d = quando.date();
    const QString mes = meses().at(d.month() - 1);
    const QString dia = diasDaSemana().at(d.dayOfWeek() - 1);
    // Order matters, because the first token that fits wins: each longer token stands before its
    // shorter forms. With YY ahead of YYYY, the year 2024 would come out as "2424". The double
    // remainder for YY keeps a negative year within 0 to 99.
    const QList<QPair<QString, QString>> fichas = {
        {u"YYYY"_s, QString::number(d.year())},
        {u"YY"_s, doisDigitos(((d.year() % 100) + 100) % 100)},
        {u"MMMM"_s, mes},
        {u"MMM"_s, mes.left(3)},
        {u"MM"_s, doisDigitos(d.month())},
        {u"M"_s, QString::number(d.month())},
        {u"DD"_s, doisDigitos(d.day())},
        {u"D"_s, QString::number(d.day())},
        {u"dddd"_s, dia},
        {u"ddd"_s, dia.left(3)},
    };
    QString saida;
    qsizetype i = 0;
    while (i < formato.size()) {
        if (formato.at(i) == u'[') {
            const qsizetype fim = formato.indexOf(u']', i + 1);
            // Without a closing bracket the "[" is copied as a plain character, and the text after
            // it is scanned for tokens as usual.
            if (fim >= 0) {
                saida += formato.mid(i + 1, fim - i - 1);
                i = fim + 1;
                continue;
            }
        }
        bool trocou = false;
        for (const auto& [ficha, valor] : fichas) {
            if (QStringView(formato).mid(i).startsWith(ficha)) {
                saida += valor;
                // The scan moves past the token in the format, so letters of an inserted month or
                // day name are never taken for tokens themselves.
                i += ficha.size();
                trocou = true;
                break;
            }
        }
        // Letters that start no known token, such as "H", pass through unchanged.
        if (!trocou) saida += formato.at(i++);
    }
    return saida;
}

// Makes a title usable as a file name and as the target of a note link. "Plano: fase 1/2" becomes
// "Plano fase 1 2".
QString nomeDeArquivo(const QString& titulo) {
    QString n = titulo;
    static const QRegularExpression proibidos(uR"([\\/:*?"<>|#^\[\]])"_s);
    // A space instead of nothing keeps the words on both sides apart; simplified() then folds the
    // runs of spaces this makes.
    n.replace(proibidos, u" "_s);
    n = n.simplified();
    // Trimmed again because the cut may fall just after a space.
    if (n.size() > 80) n = n.left(80).trimmed();
    return n.isEmpty() ? u"Conversa"_s : n;
}

namespace {

// Cuts the end alone; trimmed() would also take the indentation of the note's first line.
QString semEspacoNoFim(const QString& texto) {
    qsizetype fim = texto.size();
    while (fim > 0 && texto.at(fim - 1).isSpace()) --fim;
    return texto.left(fim);
}

} // namespace

// Leaves exactly one blank line between the old text and the new, and one line break at the end,
// however many the note had. A note that is empty or all white space becomes just the addition.
// The addition is trimmed, and _conferir looks for the same trimmed text.
QString juntar(const QString& existente, const QString& acrescimo) {
    const QString base = semEspacoNoFim(existente);
    if (!base.isEmpty()) return base + u"\n\n"_s + acrescimo.trimmed() + u'\n';
    return acrescimo.trimmed() + u'\n';
}

// Puts the pairs of `extra` first and the tags after them, between two "---" lines, followed by a
// blank line and the body. The values of `extra` are written as they stand, so the caller must
// pass text that is already valid there.
QString comFrontmatter(const QString& corpo, const QStringList& tags, const QList<QPair<QString, QString>>& extra) {
    QString inicio = corpo;
    while (!inicio.isEmpty() && inicio.front().isSpace()) inicio.remove(0, 1);
    // A body that opens with "---" keeps its own block, and the tags and `extra` given here are
    // dropped: a second block would not be at the top of the note.
    if ((tags.isEmpty() && extra.isEmpty()) || inicio.startsWith(u"---"_s)) return corpo.trimmed() + u'\n';
    QStringList linhas;
    for (const auto& [chave, valor] : extra) linhas << chave + u": "_s + valor;
    if (!tags.isEmpty()) {
        linhas << u"tags:"_s;
        for (const QString& t : tags) linhas << u"  - "_s + t;
    }
    return u"---\n"_s + linhas.join(u'\n') + u"\n---\n\n"_s + corpo.trimmed() + u'\n';
}

// Lower-cases and strips accents so that "Ação" and "acao" compare equal. Queries, paths and note
// texts must all pass through here before they are compared.
QString normalizar(const QString& texto) {
    // The two strings are matched by position, so a letter added to one needs its plain form at
    // the same index of the other.
    static const QString de = u"áàâãäéèêëíìîïóòôõöúùûüçñ"_s;
    static const QString para = u"aaaaaeeeeiiiiooooouuuucn"_s;
    const auto dobrar = [](QChar& c) {
        // Every folded letter lies above U+00BF: plain ASCII needs no look-up.
        if (c.unicode() < 0xC0) return;
        const qsizetype i = de.indexOf(c);
        if (i >= 0) c = para.at(i);
    };
    // One character at a time, as the whole text's lower case gives it, unless the text holds
    // what lowers to more than one character (U+0130) or pairs of surrogates.
    const bool simples = std::none_of(texto.cbegin(), texto.cend(), [](QChar c) {
        return c.unicode() == 0x0130 || c.isSurrogate();
    });
    // Lowering the whole text at once handles letters that grow or take two units, so the result
    // may differ in length from the input.
    if (!simples) {
        QString s = texto.toLower();
        for (QChar& c : s) dobrar(c);
        return s;
    }
    QString s = texto;
    // Taking the pointer detaches the copy once; the loop then writes without a check for each
    // character. One character replaces one, so a position in the result is the same position in
    // the input.
    QChar* d = s.data();
    for (qsizetype k = 0, n = s.size(); k < n; ++k) {
        const char16_t u = d[k].unicode();
        if (u < 0x80) {
            // ASCII capitals lie 32 below their small letters: 65 for "A" becomes 97 for "a".
            if (u >= u'A' && u <= u'Z') d[k] = QChar(char16_t(u + 32));
            continue;
        }
        // Lowered before folding, since the table holds small letters alone: "Á" becomes "á" and
        // then "a".
        d[k] = QChar(char16_t(QChar::toLower(char32_t(u))));
        dobrar(d[k]);
    }
    return s;
}

// Cuts a window of the note around a search term. The terms must already be normalized, because
// they are looked for in the folded text while the excerpt is taken from the readable one.
QString trechoEm(const QString& nota, const QStringList& termos) {
    // White space is collapsed before folding, so the position found applies to this text and line
    // breaks do not use up the window.
    const QString plano = nota.simplified();
    const QString dobrado = normalizar(plano);
    qsizetype p = -1;
    // The order of the terms decides, not their place in the note: the first term that occurs
    // anywhere sets the window.
    for (const QString& t : termos) {
        p = dobrado.indexOf(t);
        if (p >= 0) break;
    }
    // Reached when the terms matched in the path alone; the note's opening stands in for an
    // excerpt.
    if (p < 0) return plano.size() <= 160 ? plano : plano.left(160) + u"…"_s;
    // The window runs from 70 characters before the match to 110 after its start. A match at 200
    // gives 130 to 310, with an ellipsis at each end that was cut; a match at 30 starts at 0 and
    // gets none in front.
    const qsizetype inicio = std::max<qsizetype>(0, p - 70);
    const qsizetype fim = std::min<qsizetype>(plano.size(), p + 110);
    return (inicio > 0 ? u"…"_s : QString()) + plano.mid(inicio, fim - inicio) +
           (fim < plano.size() ? u"…"_s : QString());
}

// Looks for the tag first as "#tag" in the text, then in the frontmatter. Case matters here, so
// _buscar lowers both the note and the tag beforehand.
bool temTag(const QString& nota, const QString& tag) {
    // Escaped so that a tag such as "c++" is matched literally instead of being read as a pattern.
    const QString escapada = QRegularExpression::escape(tag);
    // The "#" must open the text or follow white space, so "a#projeto" does not count, while the
    // nested "#projeto/site" counts for "projeto".
    const QRegularExpression noTexto(u"(^|\\s)#"_s + escapada + u"(\\b|/)"_s);
    if (noTexto.match(nota).hasMatch()) return true;
    // Anchored at the start of the note and ended by the first closing "---", so a rule drawn
    // further down is not taken for frontmatter.
    static const QRegularExpression frente(u"^---\\n([\\s\\S]*?)\\n---"_s);
    const auto m = frente.match(nota);
    if (!m.hasMatch()) return false;
    // A whole-word search, which finds the tag both in a dashed list and in one written on a
    // single line.
    return QRegularExpression(u"\\b"_s + escapada + u"\\b"_s).match(m.captured(1)).hasMatch();
}

} // namespace obsidian

// ---- The vault

namespace {

// Tells the model how much is missing, so it does not take the cut text for the whole note. With n
// at 100, a text of 130 characters keeps 100 and reports 30.
QString cortar(const QString& texto, qsizetype n) {
    if (texto.size() <= n) return texto;
    return texto.left(n) + u"\n[… cortado: "_s + QString::number(texto.size() - n) + u" caracteres]"_s;
}

// Fixed widths, as in "2024-03-05", make file names that start with the date sort by day.
QString dataDe(const QDateTime& quando) {
    const QDate d = quando.date();
    return QString::number(d.year()).rightJustified(4, u'0') + u'-' +
           QString::number(d.month()).rightJustified(2, u'0') + u'-' +
           QString::number(d.day()).rightJustified(2, u'0');
}

// The person's own day: near midnight the UTC date may already be another one.
QDateTime agoraLocal() {
    return relogio::agora().toLocalTime();
}

// Anything but an array gives no tags. The "#" is removed before trimming, so "# ideia" leaves no
// space in front, and a lone "#" is dropped.
QStringList listaDeTags(const Json& argumentos) {
    const Json* v = json::campo(argumentos, "tags");
    QStringList tags;
    if (!v || !v->is_array()) return tags;
    for (const Json& e : *v) {
        QString t = json::formaDeTexto(e);
        t.remove(u'#');
        t = t.trimmed();
        if (!t.isEmpty()) tags << t;
    }
    return tags;
}

// A missing argument reads as empty text, so the tools treat it like one given empty.
QString argumento(const Json& argumentos, const char* chave) {
    const Json* v = json::campo(argumentos, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// The translated label with its one placeholder filled.
QString com(QString modelo, const QString& valor) {
    // Finds the placeholder by its shape, so the caller need not name it. It is replaced by
    // position, once: braces inside the value itself are left alone.
    static const QRegularExpression marcador(u"\\{[a-z]+\\}"_s);
    const auto m = marcador.match(modelo);
    return m.hasMatch() ? modelo.replace(m.capturedStart(), m.capturedLength(), valor) : modelo;
}

// One entry of the tool table, which feeds both the specifications sent to the model and the
// answer of escreve.
struct FerramentaDoCofre {
    QString nome;
    QString descricao;
    // The "properties" part of the tool's JSON schema; especs wraps it in the object around it.
    Json propriedades;
    QStringList obrigatorios;
    bool escreve = false;
};

Json texto(const char* descricao = nullptr) {
    Json p{{"type", "string"}};
    if (descricao) p["description"] = descricao;
    return p;
}

// Built once and shared by all vaults. Each name must also have its branch in _executar: a tool
// added here alone would be offered to the model and then answered as unknown.
const QList<FerramentaDoCofre>& ferramentasDoCofre() {
    static const QList<FerramentaDoCofre> lista = [] {
        const Json listaDeTexto = Json{{"type", "array"}, {"items", {{"type", "string"}}}};
        // A copy, so the description added for the creation tool does not appear in the other tool
        // that uses the plain list.
        Json tagsDoCriar = listaDeTexto;
        tagsDoCriar["description"] = "Tags para o frontmatter (opcional).";
        return QList<FerramentaDoCofre>{
            {u"obsidian_buscar"_s,
             u"Busca nas notas do cofre do Obsidian da pessoa (nome e conteúdo). Devolve caminho e um trecho de "
             u"cada nota encontrada. Use antes de responder qualquer coisa sobre as anotações dela."_s,
             Json{{"consulta", texto("Palavras a procurar.")},
                  {"pasta", texto("Só dentro desta pasta do cofre (opcional).")},
                  {"tag", texto("Só notas com esta tag, sem # (opcional).")},
                  {"limite", {{"type", "integer"}, {"minimum", 1}, {"maximum", 30}}}},
             {u"consulta"_s},
             false},
            {u"obsidian_ler"_s,
             u"Lê uma nota do cofre do Obsidian pelo caminho relativo ao cofre (ex.: \"Projetos/Ideias.md\")."_s,
             Json{{"caminho", texto()}},
             {u"caminho"_s},
             false},
            {u"obsidian_listar"_s, u"Lista pastas e notas do cofre do Obsidian (ou de uma pasta dele)."_s,
             Json{{"pasta", texto("Pasta (opcional).")}}, {}, false},
            {u"obsidian_criar"_s,
             u"Cria uma nota NOVA no cofre do Obsidian. Recusa se já existir — para completar uma nota existente "
             u"use obsidian_anexar. A pessoa aprova antes de gravar."_s,
             Json{{"caminho", texto("Caminho relativo, terminando em .md.")},
                  {"conteudo", texto("Texto em Markdown.")},
                  {"tags", tagsDoCriar}},
             {u"caminho"_s, u"conteudo"_s},
             true},
            {u"obsidian_anexar"_s,
             u"Acrescenta texto no FIM de uma nota existente do cofre do Obsidian. A pessoa aprova antes de "
             u"gravar."_s,
             Json{{"caminho", texto()}, {"texto", texto()}},
             {u"caminho"_s, u"texto"_s},
             true},
            {u"obsidian_nota_do_dia"_s,
             u"Acrescenta texto na nota diária de hoje do Obsidian (cria se não existir), respeitando a pasta e o "
             u"formato configurados no Obsidian. Sem texto, só devolve o conteúdo da nota de hoje."_s,
             Json{{"texto", texto("O que anotar (opcional).")}},
             {},
             true},
            {u"obsidian_salvar_conversa"_s,
             u"Salva um resumo desta conversa como nota nova no cofre do Obsidian (pasta \"Lumora\" por padrão), "
             u"com data e tags no frontmatter. Escreva você o conteúdo — resumo, decisões, próximos passos. A "
             u"pessoa aprova antes de gravar."_s,
             Json{{"titulo", texto()}, {"conteudo", texto()}, {"pasta", texto()}, {"tags", listaDeTexto}},
             {u"titulo"_s, u"conteudo"_s},
             true},
        };
    }();
    return lista;
}

} // namespace

void CofreObsidian::carregar() {
    // Emptied first, so a stored value that is missing or unreadable leaves the vault disconnected
    // instead of keeping the earlier link.
    _link.clear();
    const QString texto = _anfitriao.store().cofreObsidian();
    if (texto.isEmpty()) return;
    const auto lido = json::tentarLer(texto);
    if (!lido || !lido->is_object()) return;
    for (auto it = lido->begin(); it != lido->end(); ++it)
        _link.insert(QString::fromStdString(it.key()), json::formaDeTexto(it.value()));
}

// The counter is the sum of the sizes of the cached texts, so both are reset together.
void CofreObsidian::_esquecerCache() {
    _cache.clear();
    _caracteresNoCache = 0;
}

QCoro::Task<> CofreObsidian::definir(QString nome, QString raiz) {
    // The link changes and the cache empties before the first suspension, so a call that runs
    // while the store is saving already sees the new vault. The cache must go because its keys are
    // relative paths: "Ideias.md" may exist in both vaults.
    _link = {{u"raiz"_s, raiz}, {u"nome"_s, nome}};
    _esquecerCache();
    const Json j{{"raiz", json::utf8(raiz)}, {"nome", json::utf8(nome)}};
    co_await _anfitriao.store().setCofreObsidian(QString::fromStdString(json::compacto(j)));
    // Announced after the save, so a store that throws announces nothing.
    Q_EMIT mudou();
}

QCoro::Task<> CofreObsidian::desconectar() {
    _link.clear();
    _esquecerCache();
    // An empty value is what carregar reads as no vault.
    co_await _anfitriao.store().setCofreObsidian(QString());
    Q_EMIT mudou();
}

bool CofreObsidian::configurado() const {
    // The root alone decides; a link with just a name counts as disconnected.
    return !_link.value(u"raiz"_s).isEmpty();
}
QString CofreObsidian::nome() const {
    return _link.value(u"nome"_s);
}
QString CofreObsidian::raiz() const {
    return _link.value(u"raiz"_s);
}

// Made anew for each use, so a changed root takes effect at the next call. It is null when no
// vault is connected, which callers must rule out first.
std::unique_ptr<ArmazemDoCofre> CofreObsidian::_armazem() const {
    if (!configurado()) return nullptr;
    const QString r = raiz();
    if (r.startsWith(u"content://"_s)) return std::make_unique<ArmazemAndroid>(r);
    return std::make_unique<ArmazemPasta>(r);
}

QCoro::Task<CofreObsidian::Teste> CofreObsidian::testar() {
    auto armazem = _armazem();
    if (!armazem) throw ErroDoCofre(u"Nenhum cofre escolhido."_s);
    // Listing comes first because a folder that is gone throws here, before any answer is built.
    const QList<ItemDoCofre> itens = co_await armazem->listar();
    Teste t;
    t.notas = static_cast<int>(std::count_if(itens.begin(), itens.end(),
                                             [](const ItemDoCofre& i) { return i.caminho.endsWith(u".md"_s); }));
    // A folder without Obsidian's settings is not an error: the caller gets the note count and a
    // false flag, and decides.
    t.pareceCofre = co_await armazem->existe(u".obsidian"_s);
    co_return t;
}

QList<FerramentaSpec> CofreObsidian::especs(const Zona& zona) const {
    // Without a vault, or with the permission denied, the model is not offered the tools at all.
    if (!configurado() || _anfitriao.permissoes().de(zona, Capacidade::obsidian) == Permissao::negar)
        return {};
    QList<FerramentaSpec> lista;
    for (const FerramentaDoCofre& f : ferramentasDoCofre()) {
        // Starts as an array so that a tool with no required argument says [] in its schema; a
        // default Json would say null.
        Json obrigatorios = Json::array();
        for (const QString& o : f.obrigatorios) obrigatorios.push_back(json::utf8(o));
        lista << FerramentaSpec{f.nome, f.descricao,
                                Json{{"type", "object"}, {"properties", f.propriedades}, {"required", obrigatorios}}};
    }
    return lista;
}

bool CofreObsidian::escreve(const QString& nome) {
    for (const FerramentaDoCofre& f : ferramentasDoCofre())
        if (f.nome == nome) return f.escreve;
    // An unknown name counts as writing, so a mistake falls on the cautious side.
    return true;
}

QCoro::Task<CofreObsidian::Resultado> CofreObsidian::executar(Zona zona, QString nome, Json argumentos) {
    if (!configurado())
        co_return Resultado{false, idioma::t(u"Obsidian não conectado"_s),
                            u"Nenhum cofre do Obsidian está conectado. A pessoa conecta em Ajustes → Conexões → "
                            u"Obsidian."_s};
    // Checked again although especs hides the tools, since the permission or the link may have
    // changed after they were offered.
    if (_anfitriao.permissoes().de(zona, Capacidade::obsidian) == Permissao::negar)
        co_return Resultado{false, idioma::t(u"Obsidian bloqueado"_s),
                            u"O acesso ao Obsidian está bloqueado nas permissões."_s};
    // Null or a bare value becomes an empty object, so each tool sees missing arguments and gives
    // its own answer.
    if (!argumentos.is_object()) argumentos = Json::object();
    try {
        // Awaited inside the try: returning the task without awaiting it would let its exceptions
        // pass the handlers below. These go from the narrow type to the wide one, as
        // CaminhoForaDoCofre is also an ErroDoCofre and would lose its own label if that came
        // first.
        co_return co_await _executar(std::move(zona), std::move(nome), std::move(argumentos));
    } catch (const SemPermissao&) {
        co_return Resultado{false, idioma::t(u"Recusado no Obsidian"_s),
                            u"A pessoa não aprovou a gravação no Obsidian. Nada foi gravado."_s};
    } catch (const CaminhoForaDoCofre& e) {
        co_return Resultado{false, idioma::t(u"Caminho recusado"_s), e.mensagem()};
    } catch (const ErroDoCofre& e) {
        co_return Resultado{false, idioma::t(u"Falhou"_s), u"Erro no Obsidian: "_s + e.mensagem()};
    } catch (const std::exception& e) {
        co_return Resultado{false, idioma::t(u"Falhou"_s), u"Erro no Obsidian: "_s + QString::fromUtf8(e.what())};
    } catch (...) {
        co_return Resultado{false, idioma::t(u"Falhou"_s), u"Erro no Obsidian: erro desconhecido"_s};
    }
}

QCoro::Task<CofreObsidian::Resultado> CofreObsidian::_executar(Zona zona, QString nome, Json argumentos) {
    // Lives in this coroutine until the tool has finished; the tool methods hold references to it
    // and to `argumentos` across their suspensions.
    const auto armazem = _armazem();
    if (nome == u"obsidian_buscar"_s) co_return co_await _buscar(*armazem, argumentos);
    if (nome == u"obsidian_ler"_s) {
        const QString caminho = obsidian::caminhoSeguro(argumento(argumentos, "caminho"), true);
        const QString texto = co_await armazem->ler(caminho);
        co_return Resultado{true, com(idioma::t(u"Leu {caminho}"_s), caminho), cortar(texto, kMaximoLido)};
    }
    if (nome == u"obsidian_listar"_s) {
        const QString pasta = argumento(argumentos, "pasta");
        co_return co_await _listar(*armazem, pasta);
    }
    if (nome == u"obsidian_criar"_s) {
        const QString caminho = obsidian::caminhoSeguro(argumento(argumentos, "caminho"), true);
        const QString nota = obsidian::comFrontmatter(argumento(argumentos, "conteudo"), listaDeTags(argumentos));
        // Asked before the approval, so the person is not bothered with a write that would be
        // refused.
        if (co_await armazem->existe(caminho))
            co_return Resultado{false, com(idioma::t(u"Já existe: {caminho}"_s), caminho),
                                u"Já existe uma nota em \""_s + caminho +
                                    u"\". Nada foi gravado. Para completar essa nota use obsidian_anexar, ou "
                                    u"escolha outro nome."_s};
        const QString acao = u"Criar a nota \""_s + caminho + u"\" no Obsidian"_s;
        co_await _autorizar(zona, acao, nota);
        // Still in creation mode: a note of that name may have appeared while the approval was
        // pending, and it must not be replaced.
        co_await armazem->gravar(caminho, nota, ModoGravacao::criar);
        const QString rotulo = com(idioma::t(u"Criou {caminho}"_s), caminho);
        co_return co_await _conferir(*armazem, caminho, nota, rotulo);
    }
    if (nome == u"obsidian_anexar"_s) {
        const QString caminho = obsidian::caminhoSeguro(argumento(argumentos, "caminho"), true);
        const QString texto = argumento(argumentos, "texto");
        // Appending never creates, so a mistyped path yields an answer instead of a stray note.
        if (!co_await armazem->existe(caminho))
            co_return Resultado{false, com(idioma::t(u"Não existe: {caminho}"_s), caminho),
                                u"Não existe nota em \""_s + caminho +
                                    u"\". Nada foi gravado. Para criar use obsidian_criar."_s};
        const QString acao = u"Acrescentar na nota \""_s + caminho + u"\" do Obsidian"_s;
        co_await _autorizar(zona, acao, texto);
        // Read after the approval, not before: whatever was written to the note while the person
        // decided is kept, because the whole note is replaced below.
        const QString atual = co_await armazem->ler(caminho);
        const QString nova = obsidian::juntar(atual, texto);
        co_await armazem->gravar(caminho, nova, ModoGravacao::substituir);
        const QString rotulo = com(idioma::t(u"Acrescentou em {caminho}"_s), caminho);
        // Looks for the added text alone, since the rest of the note was there before.
        co_return co_await _conferir(*armazem, caminho, texto, rotulo);
    }
    if (nome == u"obsidian_nota_do_dia"_s) {
        const QString texto = argumento(argumentos, "texto");
        co_return co_await _notaDoDia(zona, *armazem, texto);
    }
    if (nome == u"obsidian_salvar_conversa"_s) co_return co_await _salvarConversa(zona, *armazem, argumentos);
    co_return Resultado{false, nome, u"Ferramenta desconhecida: "_s + nome};
}

// Answers a note's text from the cache while its modification time is unchanged, and otherwise
// reads it and replaces the entry.
QCoro::Task<QString> CofreObsidian::_textoCacheado(ArmazemDoCofre& armazem, ItemDoCofre item) {
    const auto it = _cache.constFind(item.caminho);
    if (it != _cache.constEnd() && it->modificado == item.modificado) co_return it->texto;
    QString texto;
    try {
        texto = co_await armazem.ler(item.caminho);
    } catch (...) {
        // A note that cannot be read does not stop the search. It counts as empty, is not cached,
        // and can still match by its path.
        co_return QString();
    }
    // Looked up again because the cache may have changed during the read, which would leave the
    // earlier iterator invalid. The old size leaves the counter before the entry goes.
    if (const auto velho = _cache.constFind(item.caminho); velho != _cache.constEnd()) {
        _caracteresNoCache -= velho->texto.size();
        _cache.remove(item.caminho);
    }
    // The cache stays bounded: beyond its ceiling a note is read again next time.
    if (_caracteresNoCache + texto.size() <= kMaximoNoCache) {
        _cache.insert(item.caminho, Cacheado{item.modificado, texto});
        _caracteresNoCache += texto.size();
    }
    co_return texto;
}

// Lists the vault, narrows it by folder, gathers the texts, scores them on a worker and answers
// the best excerpts. A note must contain every term, in its path or its text.
QCoro::Task<CofreObsidian::Resultado> CofreObsidian::_buscar(ArmazemDoCofre& armazem, const Json& argumentos) {
    const QString consulta = argumento(argumentos, "consulta").trimmed();
    QStringList termos;
    static const QRegularExpression brancos(u"\\s+"_s);
    for (const QString& p : obsidian::normalizar(consulta).split(brancos, Qt::SkipEmptyParts))
        if (p.size() >= 2) termos << p;
    if (termos.isEmpty()) co_return Resultado{false, idioma::t(u"Busca vazia"_s), u"Diga o que procurar."_s};

    QString pasta = argumento(argumentos, "pasta").trimmed();
    if (!pasta.isEmpty()) pasta = obsidian::caminhoSeguro(pasta);
    QString tag = argumento(argumentos, "tag");
    tag.remove(u'#');
    // Lowered like the note text handed to temTag, which minds the case.
    tag = tag.trimmed().toLower();
    const auto limiteLido = json::inteiroTruncado(argumentos, "limite");
    // Without a limit 10 are shown; 0 becomes 1 and 100 becomes 30, the bounds the schema
    // announces.
    const qint64 limite = std::clamp<qint64>(limiteLido.value_or(10), 1, 30);

    QList<ItemDoCofre> examinadas;
    const QList<ItemDoCofre> todas = co_await armazem.listar();
    for (const ItemDoCofre& i : todas) {
        if (!i.caminho.endsWith(u".md"_s)) continue;
        if (!pasta.isEmpty() && !nucleo::Cerca::sobEstrito(pasta, i.caminho)) continue;
        examinadas << i;
        // Bounds the reading and scoring on a huge vault. The answer reports how many notes were
        // examined, so the model knows how far the search went.
        if (examinadas.size() >= kMaximoExaminadas) break;
    }
    // Only notes still in the vault stay cached.
    QSet<QString> vistas;
    for (const ItemDoCofre& i : examinadas) vistas.insert(i.caminho);
    // Keeps what this search examines: after a search limited to one folder, the notes outside it
    // leave the cache too. erase gives the next entry, so the loop does not advance on its own
    // then.
    for (auto it = _cache.begin(); it != _cache.end();) {
        if (vistas.contains(it.key())) {
            ++it;
            continue;
        }
        _caracteresNoCache -= it->texto.size();
        it = _cache.erase(it);
    }

    struct Achado {
        QString caminho;
        int pontos = 0;
        QString trecho;
    };
    // The texts come from the cache or the vault here; folding and scoring thousands of them
    // runs on a worker.
    QList<std::pair<QString, QString>> textos;
    // Gathered one at a time on the calling thread, because the cache has no lock and the worker
    // must not touch it.
    textos.reserve(examinadas.size());
    for (const ItemDoCofre& i : examinadas)
        textos.append({i.caminho, co_await _textoCacheado(armazem, i)});
    // The work owns its texts, terms and tag, and uses nothing of this object.
    auto pontuar = [textos = std::move(textos), termos, tag](nucleo::Andamento& andamento) {
        QList<Achado> achados;
        for (const auto& [caminho, texto] : textos) {
            // Lets a cancelled search stop between two notes instead of scoring the rest.
            andamento.conferir();
            const QString caminhoDobrado = obsidian::normalizar(caminho);
            const QString textoDobrado = obsidian::normalizar(texto);
            if (!tag.isEmpty() && !obsidian::temTag(texto.toLower(), tag)) continue;
            int pontos = 0;
            bool faltou = false;
            // Each term earns 5 for appearing in the path and 1 for each occurrence in the text,
            // up to 20. With "plano" in the path and twice in the text, and "custo" once in the
            // text, the note scores 5 + 2 + 1 = 8.
            for (const QString& t : termos) {
                const bool noCaminho = caminhoDobrado.contains(t);
                if (noCaminho) pontos += 5;
                int vezes = 0;
                // Continues after the end of each match, so occurrences do not overlap. The
                // ceiling of 20 keeps one long repetitive note from outweighing the others.
                for (qsizetype p = textoDobrado.indexOf(t); p >= 0 && vezes < 20;
                     p = textoDobrado.indexOf(t, p + t.size()))
                    ++vezes;
                pontos += vezes;
                // One term found nowhere rules the note out, however well the others score.
                if (!noCaminho && vezes == 0) faltou = true;
            }
            if (pontos == 0 || faltou) continue;
            achados << Achado{caminho, pontos, obsidian::trechoEm(texto, termos)};
        }
        return achados;
    };
    nucleo::OpcoesDoTrabalho opcoes;
    // If this object goes away during the scoring, the work is cancelled and the code below, which
    // would use it, does not run.
    opcoes.dono = this;
    QList<Achado> achados = co_await nucleo::executar(std::move(pontuar), std::move(opcoes));
    // Stable, so notes with equal points keep the order of the listing.
    std::stable_sort(achados.begin(), achados.end(),
                     [](const Achado& a, const Achado& b) { return a.pontos > b.pontos; });
    const QString rotulo = com(idioma::t(u"Buscou \"{consulta}\" no Obsidian"_s), consulta);
    if (achados.isEmpty())
        co_return Resultado{true, rotulo,
                            u"Nenhuma nota com \""_s + consulta + u"\" (procurei em "_s +
                                QString::number(examinadas.size()) + u" notas)."_s};
    // Taken before the cut, so the answer can say how many notes matched besides those shown.
    const qsizetype total = achados.size();
    if (achados.size() > limite) achados.resize(limite);
    QStringList linhas;
    for (const Achado& a : achados) linhas << u"• "_s + a.caminho + u"\n  "_s + a.trecho;
    co_return Resultado{true, rotulo,
                        QString::number(total) + u" nota(s) com \""_s + consulta + u"\" (de "_s +
                            QString::number(examinadas.size()) + u"); as "_s + QString::number(achados.size()) +
                            u" mais relevantes:\n\n"_s + linhas.join(u'\n')};
}

// Shows one level of the vault: the notes directly in the folder and the names of its direct
// subfolders. These are derived from the note paths, as the listing carries no entries for
// folders.
QCoro::Task<CofreObsidian::Resultado> CofreObsidian::_listar(ArmazemDoCofre& armazem, QString pasta) {
    const QString limpa = pasta.trimmed().isEmpty() ? QString() : obsidian::caminhoSeguro(pasta);
    QStringList subpastas;
    QStringList notas;
    int total = 0;
    const QList<ItemDoCofre> todas = co_await armazem.listar();
    for (const ItemDoCofre& i : todas) {
        if (!limpa.isEmpty() && !nucleo::Cerca::sobEstrito(limpa, i.caminho)) continue;
        // Counts notes at any depth below the folder, so the total may exceed the entries shown.
        ++total;
        // Drops the folder and its slash: for "Projetos", the note "Projetos/A/b.md" leaves
        // "A/b.md", whose first slash gives the subfolder "A/".
        const QString abaixo = limpa.isEmpty() ? i.caminho : i.caminho.mid(limpa.size() + 1);
        const qsizetype barra = abaixo.indexOf(u'/');
        if (barra < 0) {
            if (abaixo.endsWith(u".md"_s)) notas << abaixo;
        } else {
            // The slash stays on, which tells a subfolder from a note in the answer.
            const QString sub = abaixo.left(barra + 1);
            if (!subpastas.contains(sub)) subpastas << sub;
        }
    }
    std::sort(subpastas.begin(), subpastas.end());
    std::sort(notas.begin(), notas.end());
    // Folders come first, each group in its own order. The cut to kMaximoNaListagem falls on this
    // joined list, so the notes are the first to go.
    const QStringList entradas = subpastas + notas;
    const QString rotulo =
        limpa.isEmpty() ? idioma::t(u"Listou o cofre"_s) : com(idioma::t(u"Listou {caminho}"_s), limpa);
    // A folder that holds no notes never shows in the listing, so it cannot be told from one that
    // does not exist.
    if (entradas.isEmpty())
        co_return Resultado{true, rotulo,
                            u"Pasta vazia ou inexistente: \""_s + (limpa.isEmpty() ? u"/"_s : limpa) + u"\"."_s};
    co_return Resultado{true, rotulo,
                        (limpa.isEmpty() ? u"Cofre"_s : limpa) + u": "_s + QString::number(total) +
                            u" nota(s) no total.\n"_s + entradas.mid(0, kMaximoNaListagem).join(u'\n')};
}

QCoro::Task<CofreObsidian::Resultado> CofreObsidian::_notaDoDia(Zona zona, ArmazemDoCofre& armazem, QString texto) {
    QString pasta;
    QString formato = u"YYYY-MM-DD"_s;
    // The daily-note settings are optional: a vault that never changed them may have no such file,
    // so a failure falls back to the defaults.
    try {
        const auto lido = json::tentarLer(co_await armazem.lerConfiguracao(u"daily-notes.json"_s));
        if (lido && lido->is_object()) {
            const Json* p = json::campo(*lido, "folder");
            pasta = p ? json::formaDeTexto(*p).trimmed() : QString();
            const Json* f = json::campo(*lido, "format");
            const QString dado = f ? json::formaDeTexto(*f).trimmed() : QString();
            // A blank format keeps the default, which would otherwise give a note without a name.
            if (!dado.isEmpty()) formato = dado;
        }
    } catch (...) {
        // Both are reset, since the folder may already have been taken when the failure came.
        pasta.clear();
        formato = u"YYYY-MM-DD"_s;
    }
    const QString nome = obsidian::formatarDataObsidian(agoraLocal(), formato);
    // The configured folder and format go through the same path rules as the model's paths. A
    // format may hold slashes: "YYYY/MM/DD" gives "2024/03/05.md", in folders of its own.
    const QString caminho =
        obsidian::caminhoSeguro(pasta.isEmpty() ? QString(nome + u".md"_s) : QString(pasta + u'/' + nome + u".md"_s), true);
    const bool existe = co_await armazem.existe(caminho);
    // Without text this is a plain read, so no approval is asked even though the tool is listed as
    // writing.
    if (texto.trimmed().isEmpty()) {
        if (existe) {
            const QString nota = co_await armazem.ler(caminho);
            co_return Resultado{true, idioma::t(u"Leu a nota de hoje"_s), cortar(nota, kMaximoLido)};
        }
        co_return Resultado{true, idioma::t(u"Leu a nota de hoje"_s),
                            u"A nota de hoje (\""_s + caminho + u"\") ainda não existe."_s};
    }
    if (existe) {
        const QString acao = u"Acrescentar na nota de hoje \""_s + caminho + u"\""_s;
        co_await _autorizar(zona, acao, texto);
        // Read once approved, so the text added meanwhile is not lost in the replacement.
        const QString atual = co_await armazem.ler(caminho);
        const QString nova = obsidian::juntar(atual, texto);
        co_await armazem.gravar(caminho, nova, ModoGravacao::substituir);
    } else {
        const QString acao = u"Criar a nota de hoje \""_s + caminho + u"\""_s;
        co_await _autorizar(zona, acao, texto);
        // A new daily note gets the text alone, with no frontmatter.
        const QString nova = texto.trimmed() + u'\n';
        co_await armazem.gravar(caminho, nova, ModoGravacao::criar);
    }
    const QString rotulo = idioma::t(u"Anotou na nota de hoje"_s);
    co_return co_await _conferir(armazem, caminho, texto, rotulo);
}

QCoro::Task<CofreObsidian::Resultado> CofreObsidian::_salvarConversa(Zona zona, ArmazemDoCofre& armazem,
                                                                     const Json& argumentos) {
    const QString pastaDada = argumento(argumentos, "pasta");
    // The folder is the model's own choice when given; caminhoSeguro below still applies to it.
    const QString pasta = pastaDada.trimmed().isEmpty() ? u"Lumora"_s : pastaDada;
    const Json* t = json::campo(argumentos, "titulo");
    // The title stays as given for the heading, while `nome` is its cleaned form for the file.
    const QString titulo = t ? json::formaDeTexto(*t) : u"Conversa"_s;
    const QString nome = obsidian::nomeDeArquivo(titulo);
    const QString data = dataDe(agoraLocal());
    QString caminho = obsidian::caminhoSeguro(pasta + u'/' + data + u' ' + nome + u".md"_s, true);
    // Looks for a free name by counting from 2: after "2024-03-05 Plano.md" comes "2024-03-05
    // Plano (2).md". An earlier conversation is never replaced.
    for (int n = 2;; ++n) {
        if (!co_await armazem.existe(caminho)) break;
        caminho = obsidian::caminhoSeguro(pasta + u'/' + data + u' ' + nome + u" ("_s + QString::number(n) + u").md"_s,
                                          true);
    }
    // The heading comes first, so the body never opens with "---" and comFrontmatter adds its
    // block even when the content brings one.
    const QString corpo = u"# "_s + titulo + u"\n\n"_s + argumento(argumentos, "conteudo");
    const QString nota = obsidian::comFrontmatter(corpo, QStringList{u"lumora"_s} + listaDeTags(argumentos),
                                                  {{u"fonte"_s, u"lumora"_s}, {u"data"_s, data}});
    const QString acao = u"Salvar a conversa em \""_s + caminho + u"\" no Obsidian"_s;
    co_await _autorizar(zona, acao, nota);
    // The name was free before the approval; in creation mode, one taken since then makes the
    // write fail instead of overwriting.
    co_await armazem.gravar(caminho, nota, ModoGravacao::criar);
    const QString rotulo = com(idioma::t(u"Salvou {caminho}"_s), caminho);
    co_return co_await _conferir(armazem, caminho, nota, rotulo);
}

// Must be awaited before any write. A refusal throws, so the caller's remaining steps are skipped
// and executar reports that nothing was written.
QCoro::Task<> CofreObsidian::_autorizar(Zona zona, QString acao, QString texto) {
    // The person approves the whole text that will be written, not a cut of it.
    const QString pedido = acao + u":\n"_s + texto;
    if (!co_await _anfitriao.permissoes().autorizar(zona, Capacidade::obsidian, pedido))
        throw SemPermissao(Capacidade::obsidian, pedido);
}

QCoro::Task<CofreObsidian::Resultado> CofreObsidian::_conferir(ArmazemDoCofre& armazem, QString caminho,
                                                              QString escrito, QString rotulo) {
    // The cached text is out of date after the write. Dropping it makes the next search read the
    // note again, whatever modification time the storage reports.
    if (const auto it = _cache.constFind(caminho); it != _cache.constEnd()) {
        _caracteresNoCache -= it->texto.size();
        _cache.remove(caminho);
    }
    QString lido;
    bool leu = true;
    try {
        lido = co_await armazem.ler(caminho);
    } catch (...) {
        // The write itself did not fail, so an unreadable note is reported as unconfirmed instead
        // of as an error.
        leu = false;
    }
    // Trimmed because the note was built from trimmed text. Containing it is enough: an appended
    // text is just the tail of the note.
    if (leu && lido.contains(escrito.trimmed()))
        co_return Resultado{true, rotulo, u"Gravado e conferido em \""_s + caminho + u"\"."_s};
    co_return Resultado{false, com(idioma::t(u"Não confirmado: {caminho}"_s), caminho),
                        u"A gravação em \""_s + caminho +
                            u"\" não pôde ser confirmada lendo de volta. Diga à pessoa para conferir no Obsidian."_s};
}
