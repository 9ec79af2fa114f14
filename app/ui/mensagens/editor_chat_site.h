#pragma once

// The page on which the owner of an inbox creates a website chat or changes one: the main
// form (look, conversation, who answers, business hours, where it opens, privacy, on or off),
// the chat's keys, a live preview beside the form on wide windows or in a second tab, and the
// page's actions (save, delete, choose or remove the logo). Nothing reaches the server before
// "Salvar"; the chat given is never changed, the save builds a new whole body.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AparenciaDoChatSite;
class PreviaDoChatSite;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QToolButton;
class QAbstractButton;

struct ServicosDoEditorDoChat {
    // The AI attendant's agents, whether they were loaded, and their load.
    std::function<QList<Json>()> agentes;
    std::function<bool()> atendenteCarregado;
    std::function<QCoro::Task<>()> carregarAtendente;
    // The person picks and frames a logo: a square PNG, or none when they give up.
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* contexto)> escolherLogo;
    // The page closes: after a save the server's answer, after a delete {"apagado": true},
    // none when left by back with nothing stored.
    std::function<void(std::optional<Json>)> fechar;
};

class EditorDoChatDoSite : public QWidget {
    Q_OBJECT
public:
    EditorDoChatDoSite(std::optional<Json> chat, ServicosDoEditorDoChat servicos, QWidget* pai = nullptr);
    ~EditorDoChatDoSite() override;
    QSize sizeHint() const override;

    // The save body from what is on the page now.
    Json corpo() const;
    // The chat's id once stored (given, or made by this page's first save).
    const std::optional<QString>& id() const { return _id; }
    bool salvando() const { return _salvando; }

    // Splits at line breaks, trims each line and drops the empty ones.
    static QStringList _linhas(const QString& texto);

    QCoro::Task<> _salvar();
    QCoro::Task<> _apagar();
    QCoro::Task<> _escolherLogo();
    QCoro::Task<> _credencial(QString tipo);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _montar();
    QWidget* _formulario();
    QWidget* _previaAoVivo();
    void _arrumar();
    void _atualizar();
    void _novaPrevia();
    void _definirCor(const QString& cor);
    void _mostrarErro(const QString& texto);
    void _definirSalvando(bool sim);
    void _voltar();
    QImage _imagemDoLogo() const;
    bool _logoPresente() const;
    bool _larga() const;

    const Json _chat;
    const bool _novo;
    ServicosDoEditorDoChat _servicos;

    // The values being edited.
    QString _cor;
    QString _posicao;
    Json _aparencia;
    QString _idioma;
    bool _pedirNome = false, _pedirEmail = false;
    QString _agente;
    QString _modo;
    bool _horario = false;
    QSet<int> _dias;
    bool _ativo = true;
    Json _avancado;
    std::optional<QString> _id;
    std::optional<QByteArray> _logoNovo;
    bool _tirarLogo = false;
    bool _previaCelular = false;
    QString _previaTema;
    QString _previaIdioma;
    bool _salvando = false;
    // The answer of this page's last successful save: the page closes with it even when a
    // later step failed and the person leaves by back, so the list shows the stored chat.
    std::optional<Json> _salvo;
    bool _largaAntes = false;

    // The controls.
    QLineEdit* _nome = nullptr;
    QLineEdit* _subtitulo = nullptr;
    QLineEdit* _corPersonalizada = nullptr;
    QList<QPushButton*> _amostras;
    QLabel* _avatar = nullptr;
    QPushButton* _botaoLogo = nullptr;
    QPushButton* _tirar = nullptr;
    QWidget* _caixaDaAparencia = nullptr;
    AparenciaDoChatSite* _aparenciaUi = nullptr;
    QPlainTextEdit* _saudacao = nullptr;
    QComboBox* _comboIdioma = nullptr;
    QComboBox* _comboAgente = nullptr;
    QLabel* _semAgentes = nullptr;
    QWidget* _blocoDoModo = nullptr;
    QAbstractButton* _modoSugerir = nullptr;
    QAbstractButton* _modoAutomatico = nullptr;
    QLabel* _notaDoModo = nullptr;
    QWidget* _blocoDoHorario = nullptr;
    QLineEdit* _inicio = nullptr;
    QLineEdit* _fim = nullptr;
    QLineEdit* _fuso = nullptr;
    QPlainTextEdit* _fora = nullptr;
    QPlainTextEdit* _dominios = nullptr;
    class SecoesAvancadasDoChat* _secoes = nullptr;
    QPlainTextEdit* _aviso = nullptr;
    QLineEdit* _privacidade = nullptr;
    QLabel* _erro = nullptr;
    QPushButton* _salvar_ = nullptr;
    QToolButton* _apagar_ = nullptr;
    QWidget* _anelDoSalvar = nullptr;

    QTabBar* _abas = nullptr;
    QScrollArea* _rolagem = nullptr;
    QWidget* _colunaDaPrevia = nullptr;
    QBoxLayout* _corpoDaPagina = nullptr;
    QWidget* _divisor = nullptr;
    QWidget* _lugarDaPrevia = nullptr;
    PreviaDoChatSite* _previa = nullptr;
    QAbstractButton* _aparelhoComputador = nullptr;
    QAbstractButton* _aparelhoCelular = nullptr;
    QAbstractButton* _temaClaro = nullptr;
    QAbstractButton* _temaEscuro = nullptr;
    QComboBox* _comboPrevia = nullptr;
};

namespace chat_do_site {

// The ten swatches of the editor, in order.
const QStringList& coresDoEditor();

// A logo picked by the person in a file dialog (PNG, JPEG or WebP, at most 12 MiB), cut to
// its centred square at 512 x 512: the least framing until the team logo picker exists.
QCoro::Task<std::optional<QByteArray>> escolherLogoNoArquivo(QWidget* contexto);

} // namespace chat_do_site
