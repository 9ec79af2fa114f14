#pragma once

// How the chat work area is laid out: per conversation, whether the side panel is open
// and which one it shows, and whether the terminal dock under the chat is open; the dock
// height, the side-panel width and the explorer width shared by all conversations; and
// the mosaic, the conversations shown beside the open one, with its ceiling. Everything
// but the mosaic is kept in the preference "area_trabalho". The window root makes the one
// its screens share.

#include "core/registros/objetos_do_processo.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

class Store;

// The side-panel kinds, in the order of the panel buttons.
enum class Painel { projeto, arquivo, biblioteca, resumo, terminal, navegador, tarefas };

namespace area_trabalho {
// The mosaic ceiling for the space the chat area has: 0, 1 or 3.
int tetoDoMosaicoParaEspaco(double largura, double altura);
// Whether this desktop builds the screen of a panel kind. A kind without one keeps its place
// in the saved layouts, but no button or shortcut offers it and the bench never shows it.
bool temTela(Painel painel);
} // namespace area_trabalho

// What is going on in the area of one side panel, as its button shows it.
struct AtividadeDoPainel {
    bool ocupado = false;
    // How many things of the area are running.
    int contagem = 0;
    bool terminalLigado = false;
    bool terminalConectando = false;
    bool terminalFalhou = false;
    // A background task failed recently and nobody has looked at it yet.
    bool falhaNaoVista = false;

    bool operator==(const AtividadeDoPainel&) const = default;
};

namespace area_trabalho {
// What the panel buttons read besides the running tools; all none by default.
struct EntradasDaAtividade {
    int tarefasRodando = 0;
    int processosRodando = 0;
    int falhasNaoVistas = 0;
    bool terminalLigado = false;
    bool terminalConectando = false;
    bool terminalFalhou = false;
    bool navegadorCarregando = false;
};
// The activity of one panel's area from the names of the running tools (a tool running
// twice counts twice) and the other inputs. Reads nothing else.
AtividadeDoPainel calcularAtividadeDoPainel(const QStringList& ferramentasEmCurso, Painel painel,
                                            const EntradasDaAtividade& entradas = {});
} // namespace area_trabalho

// What the work area reads of the rest of the program, asked at each use: the open
// conversation's id, its code flag and ZU mode, and the store its layout is read from and
// written to. The window root answers it.
class AnfitriaoDaAreaTrabalho : public virtual StoreDoProcesso {
public:
    virtual ~AnfitriaoDaAreaTrabalho() = default;
    virtual std::optional<QString> idDaConversaAberta() = 0;
    virtual bool modoCodigo() = 0;
    virtual bool modoZu() = 0;
};

class AreaTrabalho : public QObject {
    Q_OBJECT
public:
    explicit AreaTrabalho(AnfitriaoDaAreaTrabalho& anfitriao) : _anfitriao(anfitriao) {}

    struct LayoutConversa {
        bool doca = false;
        bool painel = false;
        Painel qual = Painel::resumo;
    };

    // Loads the preference; keeps the defaults when it is missing or not an object.
    void carregar();

    bool painelPermitido(Painel painel) const;
    bool painelAberto();
    bool docaAberta();
    const LayoutConversa& atual();
    // The stored layout of a conversation (none when it has none).
    std::optional<LayoutConversa> layoutDe(const QString& chave) const;
    double alturaDaDoca() const { return _alturaDaDoca; }
    double larguraDoPainel() const { return _larguraDoPainel; }
    double larguraDoExplorador() const { return _larguraDoExplorador; }
    const QStringList& mosaico() const { return _mosaico; }
    // The ids the present ceiling lets show, in order; the rest wait for room.
    QStringList mosaicoVisivel() const { return _mosaico.mid(0, std::max(0, _teto)); }
    int tetoDoMosaico() const { return _teto; }

    void mostrarPainelEm(Painel painel);
    void abrirPainelEm(Painel painel);
    void alternarDoca();
    void redimensionarPainel(double delta);
    void redimensionarDoca(double delta);
    void redimensionarExplorador(double delta);
    void abrirNoMosaico(const QString& conversaId);
    void fecharDoMosaico(const QString& conversaId);
    void ajustarTetoDoMosaico(int teto);
    // Forgets a deleted conversation: out of the mosaic, its layout dropped.
    void descartar(const QString& conversaId);

    // The stored name of a kind, and the kind of a stored name (none when unknown).
    static QString texto(Painel painel);
    static std::optional<Painel> dePainel(const QString& nome);
    // The label the panel header and buttons show (translated).
    static QString rotulo(Painel painel);

Q_SIGNALS:
    void mudou();

private:
    QString _chaveAtual() const;
    LayoutConversa& _atualMutavel();
    void _salvar();

    AnfitriaoDaAreaTrabalho& _anfitriao;
    QHash<QString, LayoutConversa> _layouts;
    double _alturaDaDoca = 260;
    double _larguraDoPainel = 380;
    double _larguraDoExplorador = 280;
    QStringList _mosaico;
    int _teto = 3;
};
