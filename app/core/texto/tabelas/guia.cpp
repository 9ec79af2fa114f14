// Translation rows of the learning guide: its steps, examples and the card in the chat.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Escreva sem enviar", u"Write without sending", u"Escribe sin enviar", u"送信せずに書く"},
    {u"Na caixa destacada, escreva uma pergunta de exemplo com pelo menos 12 letras. Não use dados pessoais "
     u"e não "
     u"envie.",
     u"In the highlighted box, write a sample question of at least 12 letters. Do not use personal data and "
     u"do not "
     u"send it.",
     u"En el cuadro resaltado, escribe una pregunta de ejemplo de al menos 12 letras. No uses datos "
     u"personales y no "
     u"la envíes.",
     u"強調表示された欄に、12文字以上の例の質問を書いてください。個人情報は使わず、送信しないでください。"},
    {u"Conheça o modelo", u"Meet the model", u"Conoce el modelo", u"モデルを知る"},
    {u"Abra o botão com o nome do modelo, perto de enviar. Veja as opções e feche sem mudar nada.",
     u"Open the button with the model's name, next to send. Look at the options and close without changing "
     u"anything.",
     u"Abre el botón con el nombre del modelo, junto a enviar. Mira las opciones y cierra sin cambiar nada.",
     u"送信の近くにあるモデル名のボタンを開いてください。選択肢を見て、何も変えずに閉じてください。"},
    {u"Encontre seus arquivos", u"Find your files", u"Encuentra tus archivos", u"ファイルの場所を知る"},
    {u"Abra Biblioteca para conhecer o lugar dos seus arquivos. Não precisa anexar nem baixar nada.",
     u"Open Library to see where your files live. You do not need to attach or download anything.",
     u"Abre Biblioteca para conocer el lugar de tus archivos. No hace falta adjuntar ni descargar nada.",
     u"ライブラリを開いて、ファイルの置き場所を確認してください。添付やダウンロードは不要です。"},
    {u"Encontre os ajustes", u"Find the settings", u"Encuentra los ajustes", u"設定の場所を知る"},
    {u"Abra Configurações. É lá que você muda idioma, tema e preferências. Depois volte ao chat.",
     u"Open Settings. That is where you change language, theme and preferences. Then come back to the chat.",
     u"Abre Ajustes. Ahí cambias el idioma, el tema y las preferencias. Después vuelve al chat.",
     u"設定を開いてください。言語、テーマ、各種設定はそこで変更できます。その後チャットに戻ってください。"},
    {u"Prepare um pedido claro", u"Prepare a clear request", u"Prepara una petición clara",
     u"わかりやすい依頼を準備する"},
    {u"Escreva três linhas de exemplo: o que quer, um contexto inventado e como quer a resposta. Não envie.",
     u"Write three sample lines: what you want, a made-up context and how you want the answer. Do not send "
     u"it.",
     u"Escribe tres líneas de ejemplo: lo que quieres, un contexto inventado y cómo quieres la respuesta. No "
     u"la "
     u"envíes.",
     u"例として3行書いてください。やりたいこと、架空の状況、回答の形式です。送信はしないでください。"},
    {u"Exemplo: organize uma reunião / projeto inventado / faça uma lista.",
     u"Example: organise a meeting / made-up project / make a list.",
     u"Ejemplo: organiza una reunión / proyecto inventado / haz una lista.",
     u"例: 会議を整理する / 架空のプロジェクト / リストにする。"},
    {u"Exemplo: explique uma função / código de exemplo / mostre os cuidados.",
     u"Example: explain a function / sample code / point out the pitfalls.",
     u"Ejemplo: explica una función / código de ejemplo / muestra los cuidados.",
     u"例: 関数を説明する / サンプルコード / 注意点を示す。"},
    {u"Exemplo: prepare uma pauta / equipe inventada / separe por assunto.",
     u"Example: prepare an agenda / made-up team / group by topic.",
     u"Ejemplo: prepara una agenda / equipo inventado / separa por tema.",
     u"例: 議題を準備する / 架空のチーム / 話題ごとに分ける。"},
    {u"Exemplo: explique um assunto / estou começando / use palavras simples.",
     u"Example: explain a topic / I am just starting / use simple words.",
     u"Ejemplo: explica un tema / estoy empezando / usa palabras sencillas.",
     u"例: あるテーマを説明する / 初心者です / やさしい言葉で。"},
    {u"Não foi possível salvar o progresso. Mantenha o app aberto e tente novamente.",
     u"Your progress could not be saved. Keep the app open and try again.",
     u"No se pudo guardar el progreso. Mantén la app abierta e inténtalo de nuevo.",
     u"進行状況を保存できませんでした。アプリを開いたまま、もう一度お試しください。"},
    {u"Salvar novamente", u"Save again", u"Guardar de nuevo", u"もう一度保存"},
    {u"Ir ao botão", u"Go to the button", u"Ir al botón", u"ボタンへ移動"},
    {u"Pular", u"Skip", u"Omitir", u"スキップ"},
    {u"Pausar", u"Pause", u"Pausar", u"一時停止"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
