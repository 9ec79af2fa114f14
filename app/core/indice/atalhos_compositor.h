#pragma once

// The composer's shortcuts: saved commands ("/name" expanded into a template) kept as
// Markdown files in the user's "comandos" folder and in a project's ".lumora/comandos",
// and the suggestions a composer offers after "/" or "@" (commands, the project's files,
// folders and symbols, and the extra mentions the chat screen hands in), ranked by a
// fuzzy score of the typed token.

#include "core/indice/inteligencia_projeto.h"
#include "core/projetos/projeto.h"
#include "core/turno/contexto_mencionado.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One saved command.
struct ComandoSalvo {
    QString nome;
    QString modelo; // the template
    QString descricao;
    // Read from a project's folder (not the user's).
    bool doProjeto = false;

    bool operator==(const ComandoSalvo&) const = default;

    // The trimmed name matches "^[a-z0-9][a-z0-9_-]{0,31}$".
    static bool nomeAceitavel(const QString& nome);
    // The command a file holds: the name from the file name (without its extension,
    // trimmed, lower-cased), the description from a first line starting with ">", the
    // template from the rest (or the whole trimmed content). None for an unacceptable
    // name or an empty content. Read errors throw std::runtime_error.
    static std::optional<ComandoSalvo> deArquivo(const QString& caminho, bool doProjeto);
    // The same from a file name and its content.
    static std::optional<ComandoSalvo> deConteudo(const QString& nomeDoArquivo, const QString& conteudo,
                                                  bool doProjeto);
    // The template with every "{{argumento}}" replaced by the trimmed rest; without the
    // placeholder, the template, "\n\n" and the rest when the rest is not blank.
    QString aplicar(const QString& resto) const;
    // What salvar writes: "> description\n" (when there is one), the template and "\n".
    QString textoEscrito() const;
};

// The saved commands, sorted by name; empty until the first load. The root keeps the
// program's one (`AppState::comandosSalvos()`) and hands it to the screens.
class ComandosSalvos : public QObject {
    Q_OBJECT
public:
    explicit ComandosSalvos(QObject* pai = nullptr) : QObject(pai) {}

    QList<ComandoSalvo> itens() const { return _itens; }

    // Reads the user's folder, then the project's ".lumora/comandos" (local projects of
    // this disk only), and replaces the list unless a later load started meanwhile.
    // A project command never takes the name of one of the user's commands.
    QCoro::Task<QList<ComandoSalvo>> carregar(std::optional<Projeto> projeto);
    // Writes the user's "<name>.md". Format errors (json::ErroDeFormato) carry the
    // message to show: a bad name or an empty text.
    QCoro::Task<ComandoSalvo> salvar(QString descricao, QString nome, QString texto);
    // Deletes the user's "<name>.md" (same name rule as salvar) and drops the name.
    QCoro::Task<> remover(QString nome);

    // "comandos" under Application Support, created when missing.
    static QString pastaDaContaParaTeste();

Q_SIGNALS:
    void mudou();

private:
    void _definir(QList<ComandoSalvo> itens);

    QList<ComandoSalvo> _itens;
    quint64 _geracao = 0;
};

namespace BuscaDeMencoes {
// An http or https URL with a host, without user information, query or fragment, whose
// host does not name this computer or the internal network.
bool urlPublicavel(const QString& texto);

// Lower is better; none when the query's characters do not all occur in order. Both are
// lower-cased: an empty query scores 1000 + the target's length; a substring its first
// position + the target's length - the query's length; else 100 + the letters skipped
// between the hits (from the start) + the target's length.
std::optional<int> pontuar(const QString& consulta, const QString& alvo);
// At most 8 candidates, best first: one per key (the first one given wins), scored on
// "label path", ties by key.
QList<MencaoPrompt> buscar(const QString& consulta, const QList<MencaoPrompt>& candidatos);
// A map's mention candidates in the order they are offered: each publishable file followed by
// its symbols, then the folders holding them. What a composer's suggestions over the map
// rank (through the map's index: the same eight `buscar` gives over this list).
QList<MencaoPrompt> candidatosDoMapa(const MapaDoProjeto& mapa);
// Builds the map's suggestion index now (else the first suggestion does), kept by the map
// and its copies. Any thread, before the map is shared.
void prepararCandidatos(const MapaDoProjeto& mapa);
// Gives `novo` the index of `anterior` (a map of the same root made before) with only the
// candidates of the files whose path or symbols differ replaced, and of the folders that
// emptied or appeared; it answers as one built for `novo` would. False (nothing done) when
// `anterior` has no index or a fresh build is due: another root, more than a quarter of the
// files (and over 64) changed. Any thread, before `novo` is shared.
bool prepararAPartirDe(const MapaDoProjeto& anterior, const MapaDoProjeto& novo);
} // namespace BuscaDeMencoes

enum class TipoSugestao { comando, arquivo, simbolo, mencao };

struct SugestaoDoCompositor {
    std::optional<MencaoPrompt> mencao; // for the mention kinds
    TipoSugestao tipo = TipoSugestao::comando;
    QString titulo;
    QString insercao;
    QString detalhe;
};

struct MenuDoCompositor {
    QList<SugestaoDoCompositor> sugestoes;
    int inicio = 0; // where the replaced token starts
    int cursor = 0;
    bool vazio() const { return sugestoes.isEmpty(); }
};

namespace AtalhosDoCompositor {

inline constexpr int kMaximoDeSugestoes = 8;

// Commands after a leading "/" (the whole text before the caret), mentions after an
// "@" token that follows the start or a blank; otherwise the empty menu.
MenuDoCompositor sugerir(const QList<ComandoSalvo>& comandos, int cursor, const QList<MencaoPrompt>& extras,
                         const MapaDoProjeto* mapa, const QString& texto);

struct TextoAplicado {
    QString texto;
    int cursor = 0;
};
// The text before the token, the suggestion's insertion and the text after the caret.
TextoAplicado aplicar(const QString& texto, const MenuDoCompositor& menu,
                      const SugestaoDoCompositor& sugestao);

// "/name rest" (leading blanks ignored) becomes that command's template applied to the
// rest; any other text comes back unchanged.
QString expandir(const QString& texto, const QList<ComandoSalvo>& comandos);

} // namespace AtalhosDoCompositor
